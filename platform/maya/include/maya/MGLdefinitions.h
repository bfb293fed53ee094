#pragma once
/// OpenGL types and enumerants under the host's MGL names, for calls through MGLFunctionTable.
/// The values are OpenGL's own.

typedef unsigned int MGLenum;
typedef unsigned char MGLboolean;
typedef unsigned int MGLbitfield;
typedef signed char MGLbyte;
typedef short MGLshort;
typedef int MGLint;
typedef int MGLsizei;
typedef unsigned char MGLubyte;
typedef unsigned short MGLushort;
typedef unsigned int MGLuint;
typedef float MGLfloat;
typedef float MGLclampf;
typedef double MGLdouble;
typedef double MGLclampd;
typedef void MGLvoid;

// Primitives
#define MGL_POINTS 0x0000
#define MGL_LINES 0x0001
#define MGL_LINE_LOOP 0x0002
#define MGL_LINE_STRIP 0x0003
#define MGL_TRIANGLES 0x0004
#define MGL_TRIANGLE_STRIP 0x0005
#define MGL_TRIANGLE_FAN 0x0006
#define MGL_QUADS 0x0007
#define MGL_POLYGON 0x0009

// Attribute groups and buffers
#define MGL_CURRENT_BIT 0x00000001
#define MGL_POINT_BIT 0x00000002
#define MGL_LINE_BIT 0x00000004
#define MGL_POLYGON_BIT 0x00000008
#define MGL_PIXEL_MODE_BIT 0x00000020
#define MGL_LIGHTING_BIT 0x00000040
#define MGL_DEPTH_BUFFER_BIT 0x00000100
#define MGL_TRANSFORM_BIT 0x00001000
#define MGL_ENABLE_BIT 0x00002000
#define MGL_COLOR_BUFFER_BIT 0x00004000
#define MGL_ALL_ATTRIB_BITS 0xFFFFFFFF

// Capabilities
#define MGL_LIGHTING 0x0B50
#define MGL_LIGHT0 0x4000
#define MGL_DEPTH_TEST 0x0B71
#define MGL_LINE_STIPPLE 0x0B24
#define MGL_BLEND 0x0BE2
#define MGL_CULL_FACE 0x0B44
#define MGL_NORMALIZE 0x0BA1
#define MGL_COLOR_MATERIAL 0x0B57

// Matrices, materials, arrays, types
#define MGL_MODELVIEW 0x1700
#define MGL_PROJECTION 0x1701
#define MGL_FRONT 0x0404
#define MGL_BACK 0x0405
#define MGL_FRONT_AND_BACK 0x0408
#define MGL_AMBIENT 0x1200
#define MGL_DIFFUSE 0x1201
#define MGL_SPECULAR 0x1202
#define MGL_EMISSION 0x1600
#define MGL_SHININESS 0x1601
#define MGL_AMBIENT_AND_DIFFUSE 0x1602
#define MGL_VERTEX_ARRAY 0x8074
#define MGL_NORMAL_ARRAY 0x8075
#define MGL_UNSIGNED_BYTE 0x1401
#define MGL_UNSIGNED_SHORT 0x1403
#define MGL_INT 0x1404
#define MGL_UNSIGNED_INT 0x1405
#define MGL_FLOAT 0x1406
#define MGL_DOUBLE 0x140A
