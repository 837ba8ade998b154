/*
 * Decides by a file lock which process is first, and lets later ones reach it through a Unix
 * socket. Acquire makes the folder, tries the lock and works out a socket path that fits an
 * address; both sides derive the same path from the same name and folder. The lock holder then
 * binds the socket and starts a thread that answers requests one at a time. NotifyFirstInstance
 * connects, sends a short request and waits for the one-byte answer. The destructor stops the
 * thread before it closes what the thread uses, and gives up the lock only after the socket file
 * is gone.
 */
#include "platform/system/SingleInstance.h"

#include "platform/files/Folders.h"
#include "platform/system/Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

// What the first instance answers a request it took.
constexpr char Acknowledgement = 'K';
constexpr int RequestTimeoutMilliseconds = 1000;

// Works byte by byte, so "My App" becomes "My_App" and each byte of a non-ASCII letter becomes its
// own '_'. An empty name gives "velmora" and ".x" gives "velmora.x", so the result is never empty,
// "..", or a hidden file, and never holds a slash.
std::string SafeName(std::string_view name)
{
    std::string result;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_';
        result += allowed ? c : '_';
    }
    if (result.empty() || result[0] == '.')
        result = "velmora" + result;
    return result;
}

// Both instances must get the same hash for the same name, or they would look for different socket
// files. The multiplication wraps modulo 2^64, which is well defined for unsigned values.
uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Fills from the right, one hex digit per four bits, and keeps leading zeros: 0x2F gives fourteen
// zeros and then "2f".
std::string HexOf(uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = digits[value & 15];
    return text;
}

// Makes each level in turn: "/a/b" tries "/a", then "/a/b". The search starts at index 1 to step
// over the root slash.
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir reports for a plain file, so the last level is checked to be a
    // directory.
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One byte is held back for the terminating zero, which the memset in FillAddress supplies.
constexpr size_t SocketPathLimit = sizeof(sockaddr_un::sun_path) - 1;

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    if (path.size() > SocketPathLimit)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The user the other end of a connected Unix socket runs as.
bool PeerIsSameUser(int descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == getuid();
}

} // namespace

// Lives on the heap so that the thread's pointer to it stays valid when its owner changes. The
// thread must be joined before this is destroyed.
struct SingleInstance::Listener {
    int socket = -1;
    int wake[2] = { -1, -1 };
    std::thread thread;
    NotifyCallback callback;

    void Run()
    {
        for (;;) {
            pollfd descriptors[2] = { { socket, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            if (poll(descriptors, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The wake pipe is looked at before the socket, so a stop request wins over clients
            // still queued.
            if (descriptors[1].revents)
                return;
            if (!(descriptors[0].revents & POLLIN))
                continue;
            const int client = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (PeerIsSameUser(client)) {
                // The request's bytes mean nothing, but they are read: a
                // socket closed with unread bytes resets the connection and
                // the peer could lose the answer. Then the peer closes first.
                char buffer[64];
                pollfd wait { client, POLLIN, 0 };
                // Waits at most 500 ms for the request, half of the peer's own limit, so a silent
                // client cannot hold up the thread for long. The answer goes out before the
                // callback runs, so a slow callback does not delay it.
                if (poll(&wait, 1, RequestTimeoutMilliseconds / 2) == 1)
                    [[maybe_unused]] ssize_t ignored = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
                const char answer = Acknowledgement;
                [[maybe_unused]] ssize_t sent = send(client, &answer, 1, MSG_NOSIGNAL);
                if (callback)
                    callback();
                // Ends when the peer closes (recv gives 0), on an error, or after 500 ms without
                // data.
                while (poll(&wait, 1, RequestTimeoutMilliseconds / 2) == 1 &&
                       recv(client, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                }
            } else {
                WriteDebugOutput("SingleInstance: refused a request from another user\n");
            }
            close(client);
        }
    }
};

std::unique_ptr<SingleInstance> SingleInstance::Acquire(std::string_view productName, NotifyCallback onNotify,
                                                        std::string_view folder)
{
    std::string directory = folder.empty() ? GetRuntimeFolder() : std::string(folder);
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    if (directory.empty() || directory[0] != '/' || !MakeFolders(directory))
        return nullptr;
    const std::string name = SafeName(productName);

    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->m_lockPath = directory + "/" + name + ".lock";
    instance->m_lockDescriptor =
        open(instance->m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (instance->m_lockDescriptor < 0)
        return nullptr;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which marks a second instance. The
    // kernel drops the lock when its holder dies, so a lock file left on disk blocks nobody.
    if (flock(instance->m_lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        instance->m_first = true;
    else if (errno != EWOULDBLOCK)
        return nullptr;

    // A socket address holds about a hundred bytes: long names are hashed,
    // and a long folder is reached through a descriptor of it.
    std::string socketPath = directory + "/" + name + ".sock";
    const std::string hashedName = "vs-" + HexOf(Fnv1a(name)) + ".sock";
    if (socketPath.size() > SocketPathLimit)
        socketPath = directory + "/" + hashedName;
    if (socketPath.size() > SocketPathLimit) {
        instance->m_folderDescriptor = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (instance->m_folderDescriptor < 0)
            return nullptr;
        // This path resolves only in the process that holds the descriptor, and only while it is
        // open, so each instance opens its own and keeps it until destruction.
        socketPath = "/proc/self/fd/" + std::to_string(instance->m_folderDescriptor) + "/" + hashedName;
    }
    instance->m_socketPath = socketPath;

    if (!instance->m_first)
        return instance;

    // We hold the lock, so a socket file left there is a dead instance's.
    unlink(socketPath.c_str());
    sockaddr_un address;
    if (!FillAddress(socketPath, address))
        return instance;
    auto listener = std::make_unique<Listener>();
    listener->callback = std::move(onNotify);
    listener->socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is set between bind, which creates the file, and listen, before which no connection
    // can succeed.
    bool listening = listener->socket >= 0 &&
        bind(listener->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        chmod(socketPath.c_str(), 0600) == 0 && listen(listener->socket, 8) == 0 && pipe2(listener->wake, O_CLOEXEC) == 0;
    // The instance still counts as first without a listener; NotifyFirstInstance in other
    // processes then returns false.
    if (!listening) {
        WriteDebugOutput(std::string("SingleInstance: cannot listen on ") + socketPath + ": " + std::strerror(errno) +
                         "\n");
        if (listener->socket >= 0)
            close(listener->socket);
        unlink(socketPath.c_str());
        return instance;
    }
    Listener* raw = listener.get();
    listener->thread = std::thread([raw] { raw->Run(); });
    instance->m_listener = std::move(listener);
    return instance;
}

// Must not run on the listening thread, which cannot join itself. The socket file goes while the
// lock is still held; otherwise a new first instance could have bound its own socket there and
// lose it. The folder descriptor closes last because m_socketPath may lead through it.
SingleInstance::~SingleInstance()
{
    if (m_listener) {
        const char stop = 1;
        [[maybe_unused]] ssize_t written = write(m_listener->wake[1], &stop, 1);
        m_listener->thread.join();
        close(m_listener->socket);
        close(m_listener->wake[0]);
        close(m_listener->wake[1]);
        unlink(m_socketPath.c_str());
    }
    if (m_lockDescriptor >= 0)
        close(m_lockDescriptor);
    if (m_folderDescriptor >= 0)
        close(m_folderDescriptor);
}

bool SingleInstance::NotifyFirstInstance()
{
    if (m_first)
        return false;
    sockaddr_un address;
    if (!FillAddress(m_socketPath, address))
        return false;
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    bool delivered = false;
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        PeerIsSameUser(descriptor)) {
        static const char request[] = "Notify\n";
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return instead of
        // a SIGPIPE.
        if (send(descriptor, request, sizeof request - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request - 1)) {
            pollfd wait { descriptor, POLLIN, 0 };
            char answer = 0;
            delivered = poll(&wait, 1, RequestTimeoutMilliseconds) == 1 && recv(descriptor, &answer, 1, 0) == 1 &&
                answer == Acknowledgement;
        }
    }
    close(descriptor);
    return delivered;
}

} // namespace Platform
