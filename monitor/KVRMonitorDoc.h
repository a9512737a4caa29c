// CKVRMonitorDoc: KVRMonitor's document, which holds nothing.
#pragma once

#include "platform/gui/doc.h"

class CKVRMonitorDoc : public plat::CDocument {};
