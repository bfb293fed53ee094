#pragma once
#include <maya/MFloatPoint.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MFloatPointArray, MFloatPoint);
