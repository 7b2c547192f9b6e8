// jemalloc reads this string when the program starts; MALLOC_CONF in the
// environment still overrides it. The program is linked with jemalloc
// because a run allocates and frees a few hundred small blocks a record
// across all its workers, which glibc's allocator spends markedly more time
// on. One arena and small per-thread caches keep the memory of a run with
// many workers as low as with glibc's allocator.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:1,tcache_nslots_small_max:16,tcache_nslots_large:8";
}
