#pragma once

// Clang's thread-safety analysis: which lock guards which member, and which
// functions expect a lock held. Other compilers see nothing.
#if defined(__clang__)
#define COLLECTOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define COLLECTOR_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) COLLECTOR_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY COLLECTOR_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) COLLECTOR_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) COLLECTOR_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) COLLECTOR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) COLLECTOR_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define EXCLUDES(...) COLLECTOR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) COLLECTOR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) COLLECTOR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) COLLECTOR_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) COLLECTOR_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS COLLECTOR_THREAD_ANNOTATION(no_thread_safety_analysis)
