#pragma once
#include <maya/MVector.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MVectorArray, MVector);
