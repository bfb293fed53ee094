#pragma once
// What the host's command modules share.

#include "PlugNames.h"

#include <maya/MArgDatabase.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
