// CKVHeronDoc: the document of KVRConf's single-document template. The
// program keeps no document data (the device's settings live in the engine
// and in profile files); the document exists because the template needs one.
#pragma once

#include "platform/gui/doc.h"

class CKVHeronDoc : public plat::CDocument {
public:
    // A new document has an empty title.
    plat::BOOL OnNewDocument() override;
    // Stores nothing and loads nothing.
    void Serialize(plat::CArchive& archive) override;
};
