// Parameter and array element types.
#pragma once

#define AI_TYPE_BYTE 0x00
#define AI_TYPE_INT 0x01
#define AI_TYPE_UINT 0x02
#define AI_TYPE_BOOLEAN 0x03
#define AI_TYPE_FLOAT 0x04
#define AI_TYPE_RGB 0x05
#define AI_TYPE_RGBA 0x06
#define AI_TYPE_VECTOR 0x07
#define AI_TYPE_POINT 0x08
#define AI_TYPE_POINT2 0x09
#define AI_TYPE_STRING 0x0A
#define AI_TYPE_POINTER 0x0B
#define AI_TYPE_NODE 0x0C
#define AI_TYPE_ARRAY 0x0D
#define AI_TYPE_MATRIX 0x0E
#define AI_TYPE_ENUM 0x0F
#define AI_TYPE_UNDEFINED 0xFF
#define AI_TYPE_NONE 0xFF
