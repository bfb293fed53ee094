#pragma once
#include <maya/MDagPath.h>
#include <mayahost/ArrayOf.h>
MHOST_DECLARE_ARRAY(MDagPathArray, MDagPath);
