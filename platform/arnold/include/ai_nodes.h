// Nodes and their parameters. A node is made inside a session (AiBegin to AiEnd), which owns it;
// nodes may be made from several threads at once. Parameters are the node type's own and the user
// parameters declared on the node. A string read from a node lives as long as the node.
#pragma once

#include <ai_array.h>
#include <ai_node_entry.h>
#include <ai_types.h>
#include <ai_vector.h>

struct AtNode;

/// A new node of type `nentry_name`; null (with an error message) for an unknown type or outside
/// a session.
AI_API AtNode* AiNode(const char* nentry_name);
AI_API AtNode* AiNodeLookUpByName(const char* name);
AI_API bool AiNodeDestroy(AtNode* node);
AI_API const char* AiNodeGetName(const AtNode* node);

/// Declares a user parameter, "constant STRING" or "constant ARRAY POINT" (categories constant,
/// uniform, varying, indexed; types BYTE, INT, UINT, BOOL, FLOAT, RGB, VECTOR, POINT, POINT2,
/// STRING). False with a message when the name is taken or the declaration is not one.
AI_API bool AiNodeDeclare(AtNode* node, const char* param, const char* declaration);

/// Setters write nothing and report when the node lacks the parameter or its type differs.
AI_API void AiNodeSetByte(AtNode* node, const char* param, AtByte value);
AI_API void AiNodeSetInt(AtNode* node, const char* param, int value);
AI_API void AiNodeSetUInt(AtNode* node, const char* param, AtUInt32 value);
AI_API void AiNodeSetBool(AtNode* node, const char* param, bool value);
AI_API void AiNodeSetFlt(AtNode* node, const char* param, float value);
AI_API void AiNodeSetRGB(AtNode* node, const char* param, float r, float g, float b);
AI_API void AiNodeSetVec(AtNode* node, const char* param, float x, float y, float z);
AI_API void AiNodeSetPnt(AtNode* node, const char* param, float x, float y, float z);
AI_API void AiNodeSetPnt2(AtNode* node, const char* param, float x, float y);
AI_API void AiNodeSetStr(AtNode* node, const char* param, const char* value);
/// The node takes the array (and destroys the one it held); a refused array is destroyed.
AI_API void AiNodeSetArray(AtNode* node, const char* param, AtArray* array);

/// Getters answer zero (or "") and report when the node lacks the parameter or its type differs.
AI_API AtByte AiNodeGetByte(const AtNode* node, const char* param);
AI_API int AiNodeGetInt(const AtNode* node, const char* param);
AI_API AtUInt32 AiNodeGetUInt(const AtNode* node, const char* param);
AI_API bool AiNodeGetBool(const AtNode* node, const char* param);
AI_API float AiNodeGetFlt(const AtNode* node, const char* param);
AI_API AtRGB AiNodeGetRGB(const AtNode* node, const char* param);
AI_API AtVector AiNodeGetVec(const AtNode* node, const char* param);
AI_API AtPoint AiNodeGetPnt(const AtNode* node, const char* param);
AI_API AtPoint2 AiNodeGetPnt2(const AtNode* node, const char* param);
AI_API const char* AiNodeGetStr(const AtNode* node, const char* param);
/// The node's array (still the node's), or null.
AI_API AtArray* AiNodeGetArray(const AtNode* node, const char* param);
