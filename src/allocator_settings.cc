// jemalloc reads this string when the program starts; MALLOC_CONF in the
// environment still overrides it. The program is linked with jemalloc
// because a run allocates and frees some two hundred small blocks a record
// across all its workers, on which glibc's allocator spends markedly more
// time. One arena and small per-thread caches keep the peak memory of a run
// with many workers about where glibc's allocator had it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:1,tcache_nslots_small_max:16,tcache_nslots_large:8";
}
