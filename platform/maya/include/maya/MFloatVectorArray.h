#pragma once
#include <maya/MFloatVector.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MFloatVectorArray, MFloatVector);
