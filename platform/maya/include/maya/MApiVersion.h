#pragma once
/// The host interface version a plug-in was built for, as the text the host reads from the
/// library before it loads it ("201400" for the 2014 host). Including this header (MFnPlugin.h
/// includes it) defines that exported text from MAYA_API_VERSION. A plug-in of several source
/// files defines MNoVersionString (or MNoPluginEntry) before the include in all files but one;
/// a program that is not a plug-in defines it everywhere.

#include <maya/MTypes.h>

#if !defined(MNoVersionString) && !defined(MNoPluginEntry)
#define MAYAHOST_VERSION_TEXT2(version) #version
#define MAYAHOST_VERSION_TEXT(version) MAYAHOST_VERSION_TEXT2(version)
extern "C" PLUGIN_EXPORT const char MApiVersion[] = MAYAHOST_VERSION_TEXT(MAYA_API_VERSION);
#undef MAYAHOST_VERSION_TEXT
#undef MAYAHOST_VERSION_TEXT2
#endif
