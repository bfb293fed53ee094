// The Arnold API as this stand-in offers it: sessions, nodes with typed parameters, arrays,
// messages and the procedural loader contract.
#pragma once

#include <ai_array.h>
#include <ai_msg.h>
#include <ai_node_entry.h>
#include <ai_nodes.h>
#include <ai_params.h>
#include <ai_procedural.h>
#include <ai_render.h>
#include <ai_types.h>
#include <ai_vector.h>
#include <ai_version.h>
