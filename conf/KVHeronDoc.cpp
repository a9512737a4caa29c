/*
 * Gives new documents an empty title and leaves archives untouched.
 */
#include "conf/KVHeronDoc.h"

using namespace plat;

BOOL CKVHeronDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    SetTitle("");
    return TRUE;
}

void CKVHeronDoc::Serialize(CArchive&) {}
