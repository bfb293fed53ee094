#pragma once
#include <maya/MTypes.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MCallbackIdArray, MCallbackId);
