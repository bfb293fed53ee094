// Node types ("polymesh", "procedural") and their parameters.
#pragma once

#include <ai_types.h>

struct AtNodeEntry;
struct AtNode;

AI_API const AtNodeEntry* AiNodeGetNodeEntry(const AtNode* node);
AI_API const char* AiNodeEntryGetName(const AtNodeEntry* entry);
/// The entry of a node type, or null.
AI_API const AtNodeEntry* AiNodeEntryLookUp(const char* name);
