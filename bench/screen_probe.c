/* Times how long a program takes, from its exec, until given pixels show
 * given colours on the X server: the first moment those pixels can be read
 * back from the screen (XGetImage on the root window, which holds what
 * every window has drawn), whatever the program believes it has shown.
 *
 *   screen_probe read X,Y...                  prints "X,Y RRGGBB" for each
 *   screen_probe snap FILE                    writes the screen as a PPM
 *   screen_probe watch SECONDS X,Y=RRGGBB... -- PROGRAM ARGS...
 *
 * watch starts PROGRAM as its child (the clock starts just before fork),
 * polls the points every 500 us, and prints "pid <child>", "start <ms>"
 * (the start on CLOCK_MONOTONIC, the clock of the programs' own start-up
 * marks, host/StartupTrace.h) and then, for each point in the order given,
 * "X,Y <ms>" with the milliseconds from exec until the point first had its
 * colour, or "X,Y timeout". Meanwhile it follows the child's processes
 * through the kernel's process events (the proc connector, which needs
 * CAP_NET_ADMIN; without it there are none) and prints, for every program
 * one of them ran until the points matched, "exec <ms> <pid> <name>": when
 * the network process, bubblewrap and the web process were spawned, from
 * outside and on the same clock. It then waits for the child to end
 * (whoever runs the probe stops the child) and exits 0 when every point
 * matched, 1 otherwise. The display is $DISPLAY's.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxPoints = 16, kMaxTracked = 4096, kMaxExecs = 64 };

struct Point {
    int x, y;
    unsigned long want;
    double found; /* ms after exec, < 0 until found */
};

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* The 0xRRGGBB colour shown at (x, y) of the root window, whose visual is
 * 24-bit TrueColor (Xvfb's "-screen 0 WxHx24"): a pixel is that word. */
static unsigned long colour_at(Display* display, Window root, int x, int y)
{
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel & 0xFFFFFF;
}

/* The child and every process below it, as the kernel reports them. */
struct Processes {
    int socket; /* -1 without process events */
    pid_t tracked[kMaxTracked];
    int tracked_count;
    struct {
        double ms;
        pid_t pid;
        char name[32];
    } execs[kMaxExecs];
    int exec_count;
};

/* Subscribes to the kernel's process events; -1 when they cannot be had. */
static int listen_to_processes(void)
{
    const int s = socket(PF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_CONNECTOR);
    if (s < 0) return -1;
    /* Every process of the machine is reported; a busy machine forks a lot. */
    const int size = 4 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    struct sockaddr_nl address = {.nl_family = AF_NETLINK, .nl_groups = CN_IDX_PROC};
    struct {
        struct nlmsghdr header;
        struct cn_msg message;
        enum proc_cn_mcast_op op;
    } __attribute__((packed)) request;
    memset(&request, 0, sizeof request);
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = NLMSG_DONE;
    request.message.id.idx = CN_IDX_PROC;
    request.message.id.val = CN_VAL_PROC;
    request.message.len = sizeof request.op;
    request.op = PROC_CN_MCAST_LISTEN;
    if (bind(s, (struct sockaddr*)&address, sizeof address) != 0 || send(s, &request, sizeof request, 0) < 0) {
        close(s);
        return -1;
    }
    return s;
}

static int tracked(const struct Processes* p, pid_t pid)
{
    for (int i = 0; i < p->tracked_count; ++i) {
        if (p->tracked[i] == pid) return 1;
    }
    return 0;
}

/* Takes in the events that have arrived: new processes below the child, and
 * the programs they run (named by their command name, read at once). */
static void read_process_events(struct Processes* p, double start)
{
    if (p->socket < 0) return;
    char buffer[8192] __attribute__((aligned(NLMSG_ALIGNTO)));
    ssize_t n;
    while ((n = recv(p->socket, buffer, sizeof buffer, 0)) > 0) {
        for (struct nlmsghdr* h = (struct nlmsghdr*)buffer; NLMSG_OK(h, (size_t)n); h = NLMSG_NEXT(h, n)) {
            const struct cn_msg* message = NLMSG_DATA(h);
            if (message->id.idx != CN_IDX_PROC) continue;
            const struct proc_event* event = (const struct proc_event*)message->data;
            if (event->what == PROC_EVENT_FORK) {
                const pid_t parent = event->event_data.fork.parent_tgid;
                const pid_t child = event->event_data.fork.child_pid;
                /* A new process, not a new thread, below one of ours. */
                if (child == event->event_data.fork.child_tgid && tracked(p, parent) &&
                    p->tracked_count < kMaxTracked) {
                    p->tracked[p->tracked_count++] = child;
                }
            } else if (event->what == PROC_EVENT_EXEC) {
                const pid_t pid = event->event_data.exec.process_tgid;
                if (!tracked(p, pid) || p->exec_count == kMaxExecs) continue;
                p->execs[p->exec_count].ms = (double)event->timestamp_ns / 1e6 - start;
                p->execs[p->exec_count].pid = pid;
                char path[64];
                snprintf(path, sizeof path, "/proc/%d/comm", (int)pid);
                FILE* comm = fopen(path, "r");
                char* name = p->execs[p->exec_count].name;
                if (!comm || !fgets(name, sizeof p->execs[0].name, comm)) strcpy(name, "?");
                name[strcspn(name, "\n")] = '\0';
                if (comm) fclose(comm);
                ++p->exec_count;
            }
        }
    }
}

static int parse_point(const char* text, struct Point* p, int with_colour)
{
    char* end = NULL;
    p->x = (int)strtol(text, &end, 10);
    if (*end != ',') return 0;
    p->y = (int)strtol(end + 1, &end, 10);
    p->found = -1;
    p->want = 0;
    if (!with_colour) return *end == '\0';
    if (*end != '=') return 0;
    p->want = strtoul(end + 1, &end, 16);
    return *end == '\0';
}

static int usage(void)
{
    fprintf(stderr, "usage: screen_probe read X,Y... | snap FILE | watch SECONDS X,Y=RRGGBB... -- PROGRAM ARGS...\n");
    return 2;
}

static int snap(Display* display, Window root, const char* file)
{
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    XImage* image = XGetImage(display, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    FILE* out = fopen(file, "wb");
    if (!image || !out) {
        fprintf(stderr, "screen_probe: cannot write %s\n", file);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, out);
        }
    }
    fclose(out);
    XDestroyImage(image);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "screen_probe: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);

    if (strcmp(argv[1], "snap") == 0) return snap(display, root, argv[2]);
    if (strcmp(argv[1], "read") == 0) {
        for (int i = 2; i < argc; ++i) {
            struct Point p;
            if (!parse_point(argv[i], &p, 0)) return usage();
            printf("%d,%d %06lx\n", p.x, p.y, colour_at(display, root, p.x, p.y));
        }
        return 0;
    }
    if (strcmp(argv[1], "watch") != 0) return usage();

    const double timeout = atof(argv[2]) * 1000.0;
    struct Point points[kMaxPoints];
    int count = 0;
    int i = 3;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (count == kMaxPoints || !parse_point(argv[i], &points[count], 1)) return usage();
        ++count;
    }
    if (i + 1 >= argc || count == 0) return usage();
    char** program = argv + i + 1;

    fflush(stdout);
    struct Processes processes = {.socket = listen_to_processes()};
    const double start = now_ms();
    const pid_t child = fork();
    if (child < 0) {
        perror("screen_probe: fork");
        return 1;
    }
    if (child == 0) {
        execv(program[0], program);
        fprintf(stderr, "screen_probe: cannot run %s: %s\n", program[0], strerror(errno));
        _exit(127);
    }
    processes.tracked[processes.tracked_count++] = child;
    printf("pid %d\nstart %.3f\n", (int)child, start);
    fflush(stdout);

    int left = count;
    const struct timespec pause = {0, 500 * 1000};
    while (left > 0 && now_ms() - start < timeout) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) break; /* ended before showing everything */
        for (int k = 0; k < count; ++k) {
            if (points[k].found >= 0) continue;
            if (colour_at(display, root, points[k].x, points[k].y) == points[k].want) {
                points[k].found = now_ms() - start;
                --left;
            }
        }
        read_process_events(&processes, start);
        nanosleep(&pause, NULL);
    }
    read_process_events(&processes, start);
    if (processes.socket >= 0) close(processes.socket);
    for (int k = 0; k < count; ++k) {
        if (points[k].found >= 0) {
            printf("%d,%d %.1f\n", points[k].x, points[k].y, points[k].found);
        } else {
            printf("%d,%d timeout\n", points[k].x, points[k].y);
        }
    }
    for (int k = 0; k < processes.exec_count; ++k) {
        printf("exec %.1f %d %s\n", processes.execs[k].ms, (int)processes.execs[k].pid, processes.execs[k].name);
    }
    fflush(stdout);
    XCloseDisplay(display);
    while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {
    }
    return left == 0 ? 0 : 1;
}
