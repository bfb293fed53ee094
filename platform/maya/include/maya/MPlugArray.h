/*
 * Declares MPlugArray, with MPlug elements, through the common array macro.
 */
#pragma once
#include <maya/MPlug.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MPlugArray, MPlug);
