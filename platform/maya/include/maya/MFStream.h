#pragma once
/// The standard file streams under the names plug-in code uses without a namespace.

#include <maya/MIOStream.h>

#include <fstream>

using std::filebuf;
using std::fstream;
using std::ifstream;
using std::ofstream;
using std::streambuf;
