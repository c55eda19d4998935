/* Resident memory of many threads that each hold every reverse converter open (every pair from a
 * Latin scheme to Unicode or ArmSCII-8), through the C interface only.
 *
 *   hyconv_threads_rss [THREADS [MAX_RISE_MIB]]
 *
 * Reads VmRSS at start, before any conversion. Each of THREADS threads (32 unless given) opens
 * every reverse pair and converts a few KB of romanised Armenian through each; when all have
 * converted (a barrier), the main thread reads VmRSS (the peak), then the threads close their
 * converters and end, and VmRSS is read once more. Prints the three figures and the rise from
 * the start to the peak. Exit status: 0 when every call succeeded (and, with MAX_RISE_MIB, the
 * rise stayed below it), 1 otherwise. */
#define _POSIX_C_SOURCE 200809L

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hyconv/hyconv.h"

/* A few sentences of Armenian, with capitals, the ligature, ու, and Armenian punctuation. */
static const char kSample[] =
    "Երևանը Հայաստանի մայրաքաղաքն է։ Արարատ լեռը երևում է քաղաքից։\n"
    "Մենք գնացինք Սևանա լիճ, և ջուրը շատ սառն էր։ Ո՞վ է գրել այս նամակը։\n"
    "Գիրքը սեղանի վրա է, իսկ գրիչը՝ դարակում։ Ժողովուրդը հավաքվել էր հրապարակում։\n"
    "ԽԱՉԱՏՐՅԱՆ, Էջմիածին, Օհանյան, Ծաղկաձոր, Գյումրի, Վանաձոր, Քարեվանք, աւետարան։\n"
    "Ուր ես, Երևան, ուր են քո այգիները։ Փողոցում երեխաները խաղում էին ձյան մեջ։\n";
enum { kCopies = 8, kMaxPairs = 64 };

struct reverse {
  int from, to;
  const char* text; /* the sample in the scheme `from`, kept in texts[from] */
  size_t size;
};

static struct reverse reverses[kMaxPairs];
static int reverseCount;
static char* texts[64];
static size_t textSizes[64];
static pthread_barrier_t converted, measured;

static double rssMib(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  double kib = -1;
  if (!f) return -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmRSS:", 6) == 0) kib = strtod(line + 6, NULL);
  fclose(f);
  return kib / 1024;
}

/* Converts `size` bytes through an open converter into *buffer (grown as needed). Returns the
 * status of the first call that failed, or HYCONV_OK; the output size goes to *outSize. */
static hyconv_status run(hyconv_converter* c, const char* in, size_t size, char** buffer,
                         size_t* capacity, size_t* outSize) {
  size_t need = hyconv_max_output(c, size), written = 0, tail = 0;
  hyconv_status s;
  if (need > *capacity) {
    char* grown = realloc(*buffer, need);
    if (!grown) return HYCONV_OUT_OF_MEMORY;
    *buffer = grown;
    *capacity = need;
  }
  s = hyconv_feed(c, in, size, *buffer, *capacity, &written);
  if (s != HYCONV_OK) return s;
  /* finish may need more room once the feed's text is held */
  need = written + hyconv_max_output(c, 0);
  if (need > *capacity) {
    char* grown = realloc(*buffer, need);
    if (!grown) return HYCONV_OUT_OF_MEMORY;
    *buffer = grown;
    *capacity = need;
  }
  s = hyconv_finish(c, *buffer + written, *capacity - written, &tail);
  *outSize = written + tail;
  return s;
}

struct job {
  int failures;
  size_t outputBytes;
};

static void* work(void* arg) {
  struct job* job = arg;
  hyconv_converter* held[kMaxPairs] = {0};
  char* buffer = NULL;
  size_t capacity = 0;
  for (int i = 0; i < reverseCount; ++i) {
    size_t out = 0;
    hyconv_status s = hyconv_open(reverses[i].from, reverses[i].to, 0, &held[i]);
    if (s == HYCONV_OK) s = run(held[i], reverses[i].text, reverses[i].size, &buffer, &capacity, &out);
    if (s != HYCONV_OK || out == 0) {
      fprintf(stderr, "%s -> %s: %s\n", hyconv_scheme_token(reverses[i].from),
              hyconv_scheme_token(reverses[i].to), hyconv_status_message(s));
      job->failures++;
    }
    job->outputBytes += out;
  }
  pthread_barrier_wait(&converted); /* every thread holds every converter: the peak */
  pthread_barrier_wait(&measured);
  for (int i = 0; i < reverseCount; ++i) hyconv_close(held[i]);
  free(buffer);
  return NULL;
}

static int isLatin(int scheme) {
  const char* t = hyconv_scheme_token(scheme);
  return strcmp(t, "unicode") != 0 && strcmp(t, "armscii8") != 0;
}

/* The sample, repeated, in every Latin scheme that is a source; and the list of reverses. */
static int makeTexts(void) {
  const int unicode = hyconv_scheme_from_token("unicode", 7);
  const size_t sampleSize = strlen(kSample);
  char* repeated = malloc(sampleSize * kCopies);
  size_t capacity = 0;
  int failures = 0;
  if (!repeated) return 1;
  for (int k = 0; k < kCopies; ++k) memcpy(repeated + k * sampleSize, kSample, sampleSize);
  for (int p = 0; p < hyconv_pair_count(); ++p) {
    int from, to;
    hyconv_converter* c = NULL;
    if (hyconv_pair(p, &from, &to) != HYCONV_OK || !isLatin(from)) continue;
    if (reverseCount == kMaxPairs || from >= 64) return 1;
    if (!texts[from]) {
      hyconv_status s = hyconv_open(unicode, from, 0, &c);
      if (s == HYCONV_OK)
        s = run(c, repeated, sampleSize * kCopies, &texts[from], &capacity, &textSizes[from]);
      hyconv_close(c);
      capacity = 0;
      if (s != HYCONV_OK) {
        fprintf(stderr, "unicode -> %s: %s\n", hyconv_scheme_token(from),
                hyconv_status_message(s));
        failures++;
      }
    }
    reverses[reverseCount++] = (struct reverse){from, to, texts[from], textSizes[from]};
  }
  free(repeated);
  return failures;
}

int main(int argc, char** argv) {
  const int threads = argc > 1 ? atoi(argv[1]) : 32;
  const double maxRise = argc > 2 ? strtod(argv[2], NULL) : 0;
  const double start = rssMib();
  double peak, end;
  int failures = 0;
  size_t outputBytes = 0;
  pthread_t* ids = calloc(threads > 0 ? (size_t)threads : 1, sizeof *ids);
  struct job* jobs = calloc(threads > 0 ? (size_t)threads : 1, sizeof *jobs);

  if (threads < 1 || !ids || !jobs) {
    fprintf(stderr, "usage: hyconv_threads_rss [THREADS [MAX_RISE_MIB]]\n");
    return 1;
  }
  failures += makeTexts();
  pthread_barrier_init(&converted, NULL, (unsigned)threads + 1);
  pthread_barrier_init(&measured, NULL, (unsigned)threads + 1);
  for (int t = 0; t < threads; ++t)
    if (pthread_create(&ids[t], NULL, work, &jobs[t]) != 0) {
      fprintf(stderr, "cannot start thread %d\n", t + 1);
      return 1; /* the threads already started wait at the barrier; ending the process ends them */
    }
  pthread_barrier_wait(&converted);
  peak = rssMib();
  pthread_barrier_wait(&measured);
  for (int t = 0; t < threads; ++t) {
    pthread_join(ids[t], NULL);
    failures += jobs[t].failures;
    outputBytes += jobs[t].outputBytes;
  }
  end = rssMib();
  pthread_barrier_destroy(&converted);
  pthread_barrier_destroy(&measured);
  for (int s = 0; s < 64; ++s) free(texts[s]);
  free(ids);
  free(jobs);

  printf("threads: %d, reverse pairs open in each: %d, output: %zu bytes\n", threads, reverseCount,
         outputBytes);
  printf("VmRSS start: %.1f MiB\n", start);
  printf("VmRSS peak (all converters open): %.1f MiB\n", peak);
  printf("VmRSS after the threads ended: %.1f MiB\n", end);
  printf("rise to the peak: %.1f MiB\n", peak - start);
  if (maxRise > 0 && peak - start >= maxRise) {
    printf("the rise reaches the limit of %.1f MiB\n", maxRise);
    failures++;
  }
  printf("clean: %s\n", failures == 0 ? "yes (exit 0)" : "no (exit 1)");
  return failures == 0 ? 0 : 1;
}
