// The version of the interface that this renderer offers: "arch.major.minor.fix".
#pragma once

#define AI_MAXSIZE_VERSION 32

#define AI_VERSION_ARCH_NUM 4
#define AI_VERSION_MAJOR_NUM 0
#define AI_VERSION_MINOR_NUM 15
#define AI_VERSION_FIX "1"
#define AI_VERSION "4.0.15.1"
