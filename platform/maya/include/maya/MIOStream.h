#pragma once
/// The standard streams under the names plug-in code uses without a namespace. Every host
/// header brings this in (through MStatus.h), as plug-ins expect `cout << … << endl` to work
/// after including any of them.

#include <iostream>

using std::cerr;
using std::cin;
using std::clog;
using std::cout;
using std::endl;
using std::flush;
using std::ios;
using std::istream;
using std::ostream;
using std::streampos;
using std::ws;
