// The procedural loader contract: a procedural library exports ProcLoader, which fills the table
// with its callbacks and the version text it was built against, and answers 1.
#pragma once

#include <ai_types.h>
#include <ai_version.h>

struct AtNode;

typedef int (*AtProcInit)(AtNode* node, void** user_ptr);
typedef int (*AtProcCleanup)(void* user_ptr);
typedef int (*AtProcNumNodes)(void* user_ptr);
typedef AtNode* (*AtProcGetNode)(void* user_ptr, int i);

struct AtProcVtable {
  AtProcInit Init;
  AtProcCleanup Cleanup;
  AtProcNumNodes NumNodes;
  AtProcGetNode GetNode;
  char version[AI_MAXSIZE_VERSION];
};

typedef int (*AtProcLoader)(AtProcVtable* vtable);

#define proc_loader AI_EXPORT_LIB int ProcLoader(AtProcVtable* vtable)
