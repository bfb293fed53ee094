/*
 * Declares MPointArray, with MPoint elements, through the common array macro.
 */
#pragma once
#include <maya/MPoint.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MPointArray, MPoint);
