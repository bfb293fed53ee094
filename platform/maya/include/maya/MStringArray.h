#pragma once
#include <maya/MString.h>
#include <mayahost/ArrayOf.h>

#include <iosfwd>

MHOST_DECLARE_ARRAY(MStringArray, MString);
std::ostream& operator<<(std::ostream& os, const MStringArray& array);
