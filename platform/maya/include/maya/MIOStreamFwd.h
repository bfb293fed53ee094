#pragma once
/// Stream declarations for headers that only name streams.

#include <maya/MIOStream.h>
