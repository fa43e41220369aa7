/*
 * Loaded together with umockdev's preload into the program under test, and only there: once the
 * loader has taken both, it drops them from LD_PRELOAD, so the processes the program starts (the
 * web engine's web and network processes) run without the emulation.
 *
 * They need none of it, and it harms them: this umockdev (0.17) blocks every signal around its
 * path wrappers and keeps the mask to restore in one variable for all threads, so two threads
 * that open or stat files at once can leave one of them with the other's mask. A web process
 * whose main thread is left with the signal that the script engine's collector uses to suspend
 * it blocked stops for good at its next collection: no script runs, no answer comes.
 */
#include <stdlib.h>
#include <string.h>

static int is_ours(const char *entry, size_t length) {
  static const char *const names[] = {"libumockdev-preload", "j7_preload_scope"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    size_t n = strlen(names[i]);
    for (size_t at = 0; at + n <= length; ++at) {
      if (memcmp(entry + at, names[i], n) == 0) return 1;
    }
  }
  return 0;
}

__attribute__((constructor)) static void keep_preload_in_this_process(void) {
  const char *list = getenv("LD_PRELOAD");
  if (!list) return;
  size_t size = strlen(list) + 1;
  char *kept = malloc(size);
  if (!kept) return;
  size_t used = 0;
  /* The loader splits the list at spaces and colons. */
  for (const char *at = list; *at;) {
    size_t length = strcspn(at, ": ");
    if (length > 0 && !is_ours(at, length)) {
      if (used > 0) kept[used++] = ':';
      memcpy(kept + used, at, length);
      used += length;
    }
    at += length;
    if (*at) ++at;
  }
  kept[used] = '\0';
  if (used > 0) setenv("LD_PRELOAD", kept, 1);
  else unsetenv("LD_PRELOAD");
  free(kept);
}
