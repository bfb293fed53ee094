#pragma once
#include <maya/MTime.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MTimeArray, MTime);
