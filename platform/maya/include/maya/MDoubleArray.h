#pragma once
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MDoubleArray, double);
