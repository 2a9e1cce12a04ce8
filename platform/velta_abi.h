/* The C interface between the main program and its run-time libraries.
 * Included by both sides; no C++ type crosses it, no exception crosses it,
 * and memory is never freed by another allocator than the one that made it:
 * output is handed to a sink that the caller supplies. */
#ifndef VELTA_PLATFORM_VELTA_ABI_H
#define VELTA_PLATFORM_VELTA_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VELTA_EXTERN_C extern "C"
#else
#define VELTA_EXTERN_C
#endif

#define VELTA_EXPORT VELTA_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VeltaByteSink)(void* ctx, const uint8_t* data, size_t size);
typedef void (*VeltaTextSink)(void* ctx, const char16_t* text, size_t length);

/* Calculation libraries: in = the parameter-list image. Returns 0 and calls
 * sink exactly once with the output image, or returns non-zero, does not call
 * sink, and writes a NUL-terminated UTF-8 message (cut to err_cap bytes) into
 * err. */
typedef int32_t (*VeltaBemessenFn)(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* err,
                                   size_t err_cap);

/* Language library. GetText calls sink once with the text, or not at all when
 * the language or the number is out of range. */
typedef void (*VeltaSetSpracheFn)(int32_t index);
typedef void (*VeltaGetTextFn)(int32_t id, VeltaTextSink sink, void* sink_ctx);

/* The exports as each library defines them; the main program finds them by
 * name and calls them through the types above. */
int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* err, size_t err_cap);
void SetSprache(int32_t index);
void GetText(int32_t id, VeltaTextSink sink, void* sink_ctx);

#ifdef __cplusplus
}
#endif

#endif
