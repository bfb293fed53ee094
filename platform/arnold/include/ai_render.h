// The session: nodes live from AiBegin to AiEnd, which destroys them.
#pragma once

#include <ai_types.h>

AI_API void AiBegin();
AI_API void AiEnd();
AI_API bool AiUniverseIsActive();
