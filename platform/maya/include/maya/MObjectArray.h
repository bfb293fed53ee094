/*
 * Declares MObjectArray, with MObject elements, through the common array macro.
 */
#pragma once
#include <maya/MObject.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MObjectArray, MObject);
