/*
 * Declares MMatrixArray, with MMatrix elements, through the common array macro.
 */
#pragma once
#include <maya/MMatrix.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MMatrixArray, MMatrix);
