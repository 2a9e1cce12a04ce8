/* The interface of the report library Veltaprint.so, shared by the library
 * and its client in the main program.
 *
 * Streams cross the boundary as the caller's variable: the caller creates,
 * clears and frees every stream (malloc/free), the library reads it from
 * position 0 or writes it from position 0, growing `data` only with realloc.
 * Texts are UTF-16 and NUL-terminated; the module list is allocated by the
 * library with malloc and freed by the caller with free.
 *
 * No export lets an exception out; each answers a result code (0 for done,
 * negative for the failures listed below). */
#ifndef VELTA_AUSDRUCK_VELTAPRINT_ABI_H
#define VELTA_AUSDRUCK_VELTAPRINT_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeltaStream {
  unsigned char* data;
  int64_t size, capacity, position;
} VeltaStream;

#ifdef __cplusplus
typedef char16_t VeltaChar16;
#else
typedef uint16_t VeltaChar16;
#endif

/* SetOptions: 0 stored; -1 the list holds no object; -2 no readable list
 * image; -4 no master module; -5 the stream variable is nil. */
typedef int32_t (*VeltaSetOptionsFn)(VeltaStream** s);
/* AssignStaticValues: 0; -1 a module object without children; -2 no readable
 * list image; -5 the stream variable is nil. */
typedef int32_t (*VeltaAssignStaticValuesFn)(VeltaStream** s);
/* CreatePipelines: 0; -2 a module object without children; -3 no readable
 * list image; -4 the stream variable is nil. */
typedef int32_t (*VeltaCreatePipelinesFn)(VeltaStream** s);
/* GetReport: 0 archive written; -2 no master module; -3 the stream variable
 * is nil; -4 the report could not be laid out or written (no application
 * object, out of memory). */
typedef int32_t (*VeltaGetReportFn)(VeltaStream** s);
/* GetPictureDimensions: 0 (height and width in screen pixels); -1 not an
 * image; -2 no such component; -3 no such module. */
typedef int32_t (*VeltaGetPictureDimensionsFn)(const VeltaChar16* module, const VeltaChar16* picture, int32_t* height,
                                               int32_t* width);
/* CreateConstFile: 0 written; -1 cannot be written; -3 no such module. */
typedef int32_t (*VeltaCreateConstFileFn)(const VeltaChar16* module, const VeltaChar16* path);
/* GetModuleList: 0; the names, each ended by CR LF. */
typedef int32_t (*VeltaGetModuleListFn)(VeltaChar16** list);

/* The exports as the library defines them; the client finds them by name
 * and calls them through the types above. */
int32_t SetOptions(VeltaStream** s);
int32_t AssignStaticValues(VeltaStream** s);
int32_t CreatePipelines(VeltaStream** s);
int32_t GetReport(VeltaStream** s);
int32_t GetPictureDimensions(const VeltaChar16* module, const VeltaChar16* picture, int32_t* height, int32_t* width);
int32_t CreateConstFile(const VeltaChar16* module, const VeltaChar16* path);
int32_t GetModuleList(VeltaChar16** list);

#ifdef __cplusplus
}
#endif

#endif
