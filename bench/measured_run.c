/* Runs a program and reports on descriptor 3 "STATUS NANOSECONDS PEAK_KB": its exit status, the
   time from just before it starts to its end, and its peak resident memory from wait4.

     measured_run PROGRAM ARGS... 3>report

   A child's peak counts the memory of the process it was started from (Linux notes the old
   address space's peak at the exec), so a large benchmark process would be counted in every
   program it starts. Started from this small static program instead, a child's peak is its own
   (this program's own few pages are below any program's). The child gets no descriptor 3. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2 || fcntl(3, F_SETFD, FD_CLOEXEC) != 0) return 125;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = vfork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 125;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  char report[96];
  const int n = snprintf(report, sizeof report, "%d %lld %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, ns,
                         usage.ru_maxrss);
  return write(3, report, (size_t)n) == n ? 0 : 125;
}
