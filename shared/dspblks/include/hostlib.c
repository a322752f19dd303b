/* The host library loader on the platform's dynamic loader (dlopen, dlsym, dlclose): loading,
 * the calls every run-time library has, and the error texts. The calls that differ between the
 * writer and the reader are in hostlib_multimedia.c. */
#include "hostlib.h"

#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

typedef void (*PlainCall)(void*, char*);
typedef void (*DestroyCall)(void*, char*, int32_t);

static HostLib* record(void* hostLib) { return (HostLib*)hostLib; }

/* The handle fields: everything before the error text. */
static void clearHandles(HostLib* lib) { memset(lib, 0, offsetof(HostLib, errorMessage)); }

/* dlsym returns an object pointer; the entry is a function pointer of the same width. */
static HostLibEntry findEntry(void* library, const char* name) {
  HostLibEntry entry = NULL;
  void* symbol = dlsym(library, name);
  memcpy(&entry, &symbol, sizeof entry);
  return entry;
}

static int hasRequiredEntries(const HostLib* lib) {
  return lib->libCreate != NULL && lib->libStart != NULL && lib->libUpdate != NULL &&
         lib->libOutputs != NULL && lib->libTerminate != NULL && lib->libDestroy != NULL;
}

void CreateHostLibrary(const char* libName, void* hostLib) {
  HostLib* lib = record(hostLib);
  memset(lib, 0, sizeof *lib);
  lib->library = dlopen(libName, RTLD_NOW | RTLD_LOCAL);
  if (lib->library == NULL) {
    snprintf(lib->errorMessage, sizeof lib->errorMessage,
             "Could not open library: %s.\nTo run the generated code outside the Quarix "
             "environment, install the Quarix run-time libraries or put their folder on "
             "LD_LIBRARY_PATH.\n",
             libName);
  } else {
    lib->libCreate = findEntry(lib->library, "libCreate");
    lib->libStart = findEntry(lib->library, "libStart");
    lib->libReset = findEntry(lib->library, "libReset");
    lib->libUpdate = findEntry(lib->library, "libUpdate");
    lib->libOutputs = findEntry(lib->library, "libOutputs");
    lib->libTerminate = findEntry(lib->library, "libTerminate");
    lib->libDestroy = findEntry(lib->library, "libDestroy");
    if (!hasRequiredEntries(lib)) {
      snprintf(lib->errorMessage, sizeof lib->errorMessage,
               "Could not determine function entry points in %s.\n", libName);
    }
  }
  if (lib->errorMessage[0] == '\0') return;
  if (lib->library != NULL) dlclose(lib->library);
  clearHandles(lib);
  fprintf(stderr, "%s", lib->errorMessage);
}

void LibStart(void* hostLib) {
  HostLib* lib = record(hostLib);
  if (lib->instance != NULL) ((PlainCall)lib->libStart)(lib->instance, lib->errorMessage);
}

void LibReset(void* hostLib) {
  HostLib* lib = record(hostLib);
  if (lib->instance != NULL && lib->libReset != NULL) {
    ((PlainCall)lib->libReset)(lib->instance, lib->errorMessage);
  }
}

void LibTerminate(void* hostLib) {
  HostLib* lib = record(hostLib);
  if (lib->instance != NULL) ((PlainCall)lib->libTerminate)(lib->instance, lib->errorMessage);
}

void LibDestroy(void* hostLib, int32_t flag) {
  HostLib* lib = record(hostLib);
  if (lib->instance == NULL) return;
  ((DestroyCall)lib->libDestroy)(lib->instance, lib->errorMessage, flag);
  lib->instance = NULL;
}

void DestroyHostLibrary(void* hostLib) {
  HostLib* lib = record(hostLib);
  if (lib->library == NULL) return;
  dlclose(lib->library);
  clearHandles(lib);
}

char* GetErrorBuffer(void* hostLib) { return record(hostLib)->errorMessage; }

int IsErrorSet(const char* text) { return text != NULL && text[0] != '\0'; }

void PrintError(char* text) {
  printf("Error: %s\n", text);
  text[0] = '\0';
}

void PrintWarning(char* text) {
  printf("Warning: %s\n", text);
  text[0] = '\0';
}

void* GetNullPointer(void) { return NULL; }
