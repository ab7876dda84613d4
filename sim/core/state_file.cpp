/*
 * Shares part of the machine's state between processes through a JSON file; on Windows the
 * functions only report that this is not supported, or do nothing. At load the file's pins,
 * profiles, connections and hosted network are laid over the scenario, and from then on each save
 * reads the file again, changes its own part and replaces the file under a lock, so changes of
 * other processes are kept. A background thread watches the file and applies pin changes to the
 * running machine. After a failed load or save the path is cleared, which ends the sharing for
 * this process.
 */
#include "sim/core/state_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "sim/core/encoding.h"
#include "sim/core/services.h"
#include "sim/scenario/json_reader.h"

#if defined(_WIN32)

namespace orv::sim {

// Not on Windows: each process keeps a machine of its own.
void LoadState(Machine&) {
    if (const char* path = std::getenv("ORV_SIM_STATE"); path && *path)
        std::fprintf(stderr, "ORV_SIM_STATE: %s: not supported on Windows; the state is not shared\n", path);
}
void SavePin(const Pin&, std::initializer_list<const char*>) {}
void SaveProfile(const Interface&, const std::string&) {}
void SaveConnection(const Interface&) {}
void SaveHosted(const Hosted&, HostedHolder) {}

}  // namespace orv::sim

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::sim {

namespace {

// The file of this process's machine; empty: the state is not shared. Never destroyed: the
// thread that follows the file may outlive the process's static objects.
std::string& g_path = *new std::string;
// True on the thread that applies the file's changes: they are not written back.
thread_local bool t_applying = false;

// Clearing the path is what stops the sharing: Change returns at once when it is empty, and Follow
// ends when it no longer finds its own path there. The message needs the path, so it is printed
// first.
void Report(const std::string& why) {
    std::fprintf(stderr, "ORV_SIM_STATE: %s: %s; the state is not shared\n", g_path.c_str(), why.c_str());
    g_path.clear();
}

// ---- JSON values of the file

JsonValue Object() {
    JsonValue v;
    v.kind = JsonValue::Kind::Object;
    return v;
}

JsonValue Number(int64_t n) {
    JsonValue v;
    v.kind = JsonValue::Kind::Number;
    v.text = std::to_string(n);
    return v;
}

JsonValue Text(std::string s) {
    JsonValue v;
    v.kind = JsonValue::Kind::String;
    v.text = std::move(s);
    return v;
}

JsonValue Flag(bool b) {
    JsonValue v;
    v.kind = JsonValue::Kind::Bool;
    v.boolean = b;
    return v;
}

// The member `key` of an object, made (as an object) when missing.
JsonValue& Member(JsonValue& object, const std::string& key) {
    // A value of another kind is dropped for an empty object, so a path of members can be built
    // through nested calls. The reference points into the object's vector and holds only until
    // another member is added to that same object.
    if (object.kind != JsonValue::Kind::Object) object = Object();
    for (auto& m : object.members)
        if (m.first == key) return m.second;
    object.members.push_back({key, Object()});
    return object.members.back().second;
}

// A missing member or one of another kind gives `otherwise`, which lets the callers keep their
// present value. Only the leading integer counts: 1.5 reads as 1.
int64_t NumberOf(const JsonValue* v, int64_t otherwise) {
    if (!v || v->kind != JsonValue::Kind::Number) return otherwise;
    return std::strtoll(v->text.c_str(), nullptr, 10);
}

void Write(const JsonValue& v, std::string& out) {
    switch (v.kind) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    // The text goes out as it was read, so a number this code does not know about is not altered
    // by a rewrite.
    case JsonValue::Kind::Number: out += v.text; break;
    case JsonValue::Kind::String: out += JsonString(v.text); break;
    case JsonValue::Kind::Array:
        out += "[";
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ",";
            Write(v.items[i], out);
        }
        out += "]";
        break;
    case JsonValue::Kind::Object:
        out += "{";
        for (size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ",";
            out += JsonString(v.members[i].first) + ":";
            Write(v.members[i].second, out);
        }
        out += "}";
        break;
    }
}

// The lock of the file, for as long as it lives: FILE.lock beside it, so that the file itself
// can be replaced whole (by a rename) while another process waits for the lock.
class FileLock {
public:
    FileLock(const std::string& path, int how) {
        // The lock file is never renamed or removed here. A lock on the state file itself would
        // stay with the old file after a rename, and two processes could then each hold a lock on
        // a different one.
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Waits until the lock is free. flock belongs to the open file, so two FileLocks within
        // one process exclude each other as well, if one of them is LOCK_EX.
        if (fd_ >= 0 && ::flock(fd_, how) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads the file into `root` (an empty object when it does not exist yet). The file carries
// stored profiles with their keys: only a regular file of this user with mode 0600 is read.
bool ReadFile(const std::string& path, JsonValue& root, std::string& why) {
    // A missing file and an empty one both leave this empty object and count as success, so the
    // first process to save creates the file.
    root = Object();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat st{};
    std::string text;
    // Asked of the open descriptor, so the answer is about the file that is read below even if the
    // path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 0777) == 0600 && st.st_size <= (64 << 20);
    if (!ok) why = "not a regular file of this user with mode 0600";
    for (char buffer[65536]; ok;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false, why = std::string("cannot be read: ") + std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) return false;
    if (text.empty()) return true;
    JsonError e;
    if (!ParseJson(text, root, e) || root.kind != JsonValue::Kind::Object) {
        why = "line " + std::to_string(e.line) + ": not a state file (" + e.message + ")";
        return false;
    }
    return true;
}

// Replaces the file with `root`, whole: a new file beside it, renamed over it.
bool WriteFile(const JsonValue& root, std::string& why) {
    std::string text;
    Write(root, text);
    text += "\n";
    // In the same directory, so the rename stays within one file system and swaps the file in one
    // step: a reader finds the old content or the new, never a part. The process id keeps two
    // processes from writing to the same temporary name.
    const std::string temporary = g_path + ".new." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);  // whatever the umask
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that fails or makes no progress leaves `done` short of the size, which is what
        // the test below takes as failure.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == text.size() && ::close(fd) == 0;
    if (!ok || ::rename(temporary.c_str(), g_path.c_str()) != 0) {
        why = std::string("cannot be written: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// One change: the file as it is now, changed by `change`, written back, under the lock.
template <typename F>
void Change(F change) {
    // Has to run with Lock() held, since g_path is also read by the following thread. While the
    // file's own changes are being applied nothing is saved; otherwise applying a change would
    // write it again and wake the other processes for nothing.
    if (g_path.empty() || t_applying) return;
    FileLock lock(g_path, LOCK_EX);
    std::string why;
    JsonValue root;
    if (!lock.held()) why = "its lock cannot be taken";
    else if (ReadFile(g_path, root, why)) {
        // The exclusive lock covers the read, the change and the write. If it were released
        // between them, another process's save could come in between and be overwritten.
        change(root);
        if (WriteFile(root, why)) return;
    }
    Report(why);
}

// Signal 0 sends nothing and only checks the target. EPERM means that the process exists but
// belongs to someone else. Zero and negative ids are ruled out first, because kill takes them as
// process groups.
bool Alive(int64_t pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Looks among the running pins first, then in the scenario's list, and last adds a default pin
// when the number is from 0 to pinCount - 1. Null without GPIO or for another number. The pointer
// may go into the scenario's vector, so it must not be kept across another call, which can add a
// pin and move them all.
Pin* ScenarioPin(Machine& m, int32_t number) {
    if (!m.scenario.gpio) return nullptr;
    if (auto it = m.gpio.pins.find(number); it != m.gpio.pins.end()) return &it->second;
    for (Pin& p : m.scenario.gpio->pins)
        if (p.number == number) return &p;
    if (number < 0 || number >= m.scenario.gpio->pinCount) return nullptr;
    Pin fresh;
    fresh.number = number;
    m.scenario.gpio->pins.push_back(fresh);
    return &m.scenario.gpio->pins.back();
}

// The file's pins applied to the machine; a level that changes raises ValueChanged (`raise`).
void ApplyPins(Machine& m, const JsonValue& root, bool raise) {
    const JsonValue* pins = root.Find("pins");
    if (!pins || pins->kind != JsonValue::Kind::Object) return;
    for (const auto& [key, saved] : pins->members) {
        const int32_t number = static_cast<int32_t>(std::strtol(key.c_str(), nullptr, 10));
        Pin* pin = ScenarioPin(m, number);
        if (!pin) continue;
        // SavePin writes only the members that changed, so a missing one is normal and leaves the
        // pin's value as it is.
        pin->driveMode = static_cast<int32_t>(NumberOf(saved.Find("driveMode"), pin->driveMode));
        pin->debounceTimeout = NumberOf(saved.Find("debounceTimeout"), pin->debounceTimeout);
        pin->external = NumberOf(saved.Find("external"), pin->external) ? 1 : 0;
        pin->latched = NumberOf(saved.Find("latched"), pin->latched) ? 1 : 0;
        // The level comes last, so that the pin's other members are already in place when its
        // change reaches a handler.
        const int32_t level = NumberOf(saved.Find("level"), pin->level) ? 1 : 0;
        // Another process's change reaches this one's handlers as a change of the level.
        if (raise) ChangeGpioLevel(m, number, level);
        else pin->level = level;
    }
}

void ApplyProfiles(Machine& m, const JsonValue& root) {
    const JsonValue* interfaces = root.Find("interfaces");
    if (!interfaces || !m.scenario.wlan) return;
    for (const auto& [guidText, saved] : interfaces->members) {
        GUID guid{};
        const JsonValue* profiles = saved.Find("profiles");
        // An interface without a list in the file keeps the scenario's profiles. An empty list is
        // different: it removes them all.
        if (!ParseGuidText(guidText, guid) || !profiles || profiles->kind != JsonValue::Kind::Array) continue;
        for (Interface& i : m.scenario.wlan->interfaces) {
            if (!(i.guid == guid)) continue;
            // The three containers describe one set of profiles and are emptied and filled
            // together. SaveProfile looks up each name of profileOrder in `profiles` with at(),
            // which throws for a name that is missing there.
            i.profiles.clear();
            i.profileOrder.clear();
            i.userProfiles.clear();
            for (const JsonValue& p : profiles->items) {  // in the service's preference order
                const JsonValue* name = p.Find("name");
                const JsonValue* xml = p.Find("xml");
                const JsonValue* user = p.Find("user");
                // Of two entries with the same name the first is kept, so that a name stands only
                // once in the order.
                if (!name || !xml || i.profiles.count(name->text)) continue;
                i.profiles[name->text] = xml->text;
                i.profileOrder.push_back(name->text);
                if (user && user->boolean) i.userProfiles.insert(name->text);
            }
        }
    }
}

std::string Hex(const uint8_t* bytes, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t k = 0; k < size; ++k) out += {kHex[bytes[k] >> 4], kHex[bytes[k] & 15]};
    return out;
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes the digits in pairs, 4F giving 4 * 16 + 15 = 79; a single digit left at the end is
    // dropped.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(static_cast<uint8_t>(HexDigit(hex[k]) * 16 + HexDigit(hex[k + 1])));
    return out;
}

// ConnectionOf reads these same keys back, so a key changed here has to change there too.
JsonValue ConnectionValue(const Connection& c) {
    JsonValue v = Object();
    auto number = [&](const char* key, int64_t n) { v.members.push_back({key, Number(n)}); };
    v.members.push_back({"profileName", Text(c.profileName)});
    v.members.push_back({"ssidHex", Text(Hex(c.ssid.data(), c.ssid.size()))});
    v.members.push_back({"bssid", Text(Hex(c.bssid.data(), c.bssid.size()))});
    number("bssType", c.bssType);
    number("phyType", c.phyType);
    number("signalQuality", c.signalQuality);
    number("rxRate", c.rxRate);
    number("txRate", c.txRate);
    number("auth", c.auth);
    number("cipher", c.cipher);
    v.members.push_back({"securityEnabled", Flag(c.securityEnabled)});
    v.members.push_back({"oneXEnabled", Flag(c.oneXEnabled)});
    // Left out when unset, so that ConnectionOf can tell an unset state from state 0.
    if (c.state) number("state", *c.state);
    return v;
}

// Starts from a default Connection, and a key missing from the file leaves that default in place.
Connection ConnectionOf(const JsonValue& v) {
    Connection c;
    auto number = [&](const char* key, uint32_t otherwise) {
        return static_cast<uint32_t>(NumberOf(v.Find(key), otherwise));
    };
    if (const JsonValue* p = v.Find("profileName")) c.profileName = p->text;
    if (const JsonValue* s = v.Find("ssidHex")) c.ssid = FromHex(s->text);
    if (const JsonValue* b = v.Find("bssid")) {
        Bytes bssid = FromHex(b->text);
        // Bounded by both sizes: extra bytes are ignored, and a shorter text leaves the remaining
        // bytes at their default.
        for (size_t k = 0; k < bssid.size() && k < c.bssid.size(); ++k) c.bssid[k] = bssid[k];
    }
    c.bssType = number("bssType", c.bssType);
    c.phyType = number("phyType", c.phyType);
    c.signalQuality = number("signalQuality", c.signalQuality);
    c.rxRate = number("rxRate", c.rxRate);
    c.txRate = number("txRate", c.txRate);
    c.auth = number("auth", c.auth);
    c.cipher = number("cipher", c.cipher);
    if (const JsonValue* f = v.Find("securityEnabled")) c.securityEnabled = f->boolean;
    if (const JsonValue* f = v.Find("oneXEnabled")) c.oneXEnabled = f->boolean;
    if (v.Find("state")) c.state = number("state", 0);
    return c;
}

// The interfaces' states and connections: the network connected is the one marked in the list.
void ApplyConnections(Machine& m, const JsonValue& root) {
    const JsonValue* interfaces = root.Find("interfaces");
    if (!interfaces || !m.scenario.wlan) return;
    for (const auto& [guidText, saved] : interfaces->members) {
        GUID guid{};
        const JsonValue* state = saved.Find("state");
        // SaveConnection always writes a state, so without one the interface has had only its
        // profiles saved, and its connection stays as the scenario gives it.
        if (!ParseGuidText(guidText, guid) || !state) continue;
        for (Interface& i : m.scenario.wlan->interfaces) {
            if (!(i.guid == guid)) continue;
            i.state = static_cast<uint32_t>(NumberOf(state, i.state));
            const JsonValue* connection = saved.Find("connection");
            // The file's state has been saved for this interface, so a connection that is not an
            // object means disconnected, and one set by the scenario is removed.
            if (connection && connection->kind == JsonValue::Kind::Object) i.connection = ConnectionOf(*connection);
            else i.connection.reset();
            constexpr uint32_t kConnectedFlag = 1;  // WLAN_AVAILABLE_NETWORK_CONNECTED
            Network* marked = nullptr;
            for (Network& n : i.networks) {
                // The flag is cleared on every network of the interface before one is chosen. The
                // first with the connection's SSID is taken, and gives way only to one that also
                // has its profile name. With profile "Home", networks of the same SSID whose
                // profiles are "", "Home" and "" leave the second marked.
                n.flags &= ~kConnectedFlag;
                if (i.connection && n.ssid == i.connection->ssid &&
                    (!marked || (n.profileName == i.connection->profileName &&
                                 marked->profileName != i.connection->profileName)))
                    marked = &n;
            }
            if (marked) marked->flags |= kConnectedFlag;
        }
    }
}

void ApplyHosted(Machine& m, const JsonValue& root) {
    const JsonValue* saved = root.Find("hosted");
    if (!saved || !m.scenario.wlan) return;
    Hosted& h = m.scenario.wlan->hosted;
    // As with the pins, what the file does not hold keeps the scenario's value.
    h.state = static_cast<uint32_t>(NumberOf(saved->Find("state"), h.state));
    if (const JsonValue* e = saved->Find("enabled")) h.enabled = e->boolean;
    if (const JsonValue* s = saved->Find("ssidHex")) {
        Bytes ssid;
        for (size_t k = 0; k + 1 < s->text.size(); k += 2)
            ssid.push_back(static_cast<uint8_t>(HexDigit(s->text[k]) * 16 + HexDigit(s->text[k + 1])));
        h.ssid = ssid;
    }
    h.maxPeers = static_cast<uint32_t>(NumberOf(saved->Find("maxPeers"), h.maxPeers));
    // A start held by a process lasts as long as that process (WlanHostedNetworkStartUsing).
    const int64_t holder = NumberOf(saved->Find("holder"), 0);
    // With state 2 and holder 500, where no process 500 exists any more, the machine gets state 1.
    // Holder 0 names no process, so there is nothing to outlive and the state stays. The file
    // itself is not changed here.
    if (h.state == 2 && holder != 0 && holder != ::getpid() && !Alive(holder)) h.state = 1;
}

// Follows the file: another process's pin changes reach this machine, as a level change from
// outside (raising ValueChanged for this process's handlers). The file is looked at every few
// milliseconds and read only when it was replaced.
void Follow(std::string path) {
    struct stat last{};
    ::stat(path.c_str(), &last);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        struct stat now{};
        // The file may not exist until the first save, so its absence only means looking again
        // later.
        if (::stat(path.c_str(), &now) != 0) continue;
        // WriteFile puts a new file in place each time, so the inode number can show a replacement
        // that left the size the same and came within one tick of the clock.
        if (now.st_ino == last.st_ino && now.st_mtim.tv_sec == last.st_mtim.tv_sec &&
            now.st_mtim.tv_nsec == last.st_mtim.tv_nsec && now.st_size == last.st_size)
            continue;
        last = now;
        JsonValue root;
        std::string why;
        {
            // Released before the machine's lock is taken. A thread that saves holds the machine's
            // lock and waits for this one; keeping both here would let the two threads wait for
            // each other for ever.
            FileLock lock(path, LOCK_SH);
            if (!lock.held() || !ReadFile(path, root, why)) continue;
        }
        std::lock_guard machineLock(Lock());
        // Checked under the lock because Report may have cleared it since. The thread works with
        // its own copy of the path, which it can use without that lock.
        if (g_path != path) return;
        // Set for this thread only, so that saves made by the program's other threads still reach
        // the file.
        t_applying = true;
        // Pins alone are followed. Profiles, connections and the hosted network of other processes
        // are taken in when LoadState runs.
        ApplyPins(TheMachine(), root, true);
        t_applying = false;
    }
}

}  // namespace

// Works on the machine it is given, as it runs inside the first TheMachine(). A file that cannot
// be locked or read leaves the scenario unchanged.
void LoadState(Machine& m) {
    const char* path = std::getenv("ORV_SIM_STATE");
    if (!path || !*path) return;
    g_path = path;
    JsonValue root;
    std::string why;
    {
        FileLock lock(g_path, LOCK_SH);
        if (!lock.held()) return Report("its lock cannot be taken");
        if (!ReadFile(g_path, root, why)) return Report(why);
    }
    t_applying = true;
    // No ValueChanged at load: the levels are set directly, as the pins' starting values.
    ApplyPins(m, root, false);
    ApplyProfiles(m, root);
    ApplyConnections(m, root);
    ApplyHosted(m, root);
    t_applying = false;
    // Only pins are followed, so a scenario without GPIO needs no thread. It is detached and never
    // joined, and ends when g_path changes or with the process.
    if (m.scenario.gpio) std::thread(Follow, g_path).detach();
}

void SavePin(const Pin& pin, std::initializer_list<const char*> members) {
    Change([&](JsonValue& root) {
        // The file might then hold "pins":{"17":{"level":1}}. The reference stays good through the
        // loop, which adds members to this pin's object and not to the one that contains it.
        JsonValue& saved = Member(Member(root, "pins"), std::to_string(pin.number));
        for (const char* member : members) {
            const std::string_view m = member;
            // The names are the ones ApplyPins reads. The last case is not compared: a name other
            // than these four stores the debounce timeout.
            const int64_t value = m == "level" ? pin.level : m == "external" ? pin.external
                                : m == "latched" ? pin.latched : m == "driveMode" ? pin.driveMode
                                                                                  : pin.debounceTimeout;
            Member(saved, member) = Number(value);
        }
    });
}

void SaveProfile(const Interface& i, const std::string& name) {
    Change([&](JsonValue& root) {
        // To be called once the change is made in `i`: what `i` holds under `name` decides between
        // storing and removing. A list that is missing comes back from Member as an empty object,
        // hence the test for an array.
        JsonValue& profiles = Member(Member(Member(root, "interfaces"), GuidToText(i.guid)), "profiles");
        if (profiles.kind != JsonValue::Kind::Array) {
            // The first change of the interface's profiles: the list as this process has it.
            profiles = JsonValue{};
            profiles.kind = JsonValue::Kind::Array;
            for (const std::string& n : i.profileOrder) {
                JsonValue p = Object();
                p.members.push_back({"name", Text(n)});
                p.members.push_back({"user", Flag(i.userProfiles.count(n) != 0)});
                p.members.push_back({"xml", Text(i.profiles.at(n))});
                profiles.items.push_back(std::move(p));
            }
            // The list just copied already includes the change to `name`.
            return;
        }
        // With a list in the file only the entry called `name` is touched, so profiles that other
        // processes stored are kept even if this one does not have them.
        auto& items = profiles.items;
        auto at = items.begin();
        while (at != items.end() && !(at->Find("name") && at->Find("name")->text == name)) ++at;
        auto stored = i.profiles.find(name);
        // No longer among the interface's profiles means it was deleted. If the file does not have
        // it either, there is nothing to remove.
        if (stored == i.profiles.end()) {
            if (at != items.end()) items.erase(at);
            return;
        }
        JsonValue p = Object();
        p.members.push_back({"name", Text(name)});
        p.members.push_back({"user", Flag(i.userProfiles.count(name) != 0)});
        p.members.push_back({"xml", Text(stored->second)});
        // As the service's list: a replaced profile keeps its place, a new one goes first.
        if (at != items.end()) *at = std::move(p);
        else items.insert(items.begin(), std::move(p));
    });
}

void SaveConnection(const Interface& i) {
    Change([&](JsonValue& root) {
        JsonValue& saved = Member(Member(root, "interfaces"), GuidToText(i.guid));
        // Only these two members are replaced; a "profiles" list of the same interface stays.
        Member(saved, "state") = Number(i.state);
        JsonValue none;
        // Written without a connection too, so that one saved earlier does not stay in the file.
        Member(saved, "connection") = i.connection ? ConnectionValue(*i.connection) : none;
    });
}

void SaveHosted(const Hosted& h, HostedHolder holder) {
    Change([&](JsonValue& root) {
        JsonValue& saved = Member(root, "hosted");
        static const char kHex[] = "0123456789ABCDEF";
        std::string ssid;
        for (uint8_t b : h.ssid) ssid += {kHex[b >> 4], kHex[b & 15]};
        // Worked out before `saved` is emptied below, since the last case keeps the holder already
        // in the file. If process 500 holds the network and process 600 saves another peer limit
        // without naming a holder, 500 remains.
        int64_t pid = holder == HostedHolder::ThisProcess ? ::getpid()
                      : holder == HostedHolder::Nobody    ? 0
                                                          : NumberOf(saved.Find("holder"), 0);
        // A holder has meaning only in state 2, the one for which ApplyHosted checks whether the
        // process is alive.
        if (h.state != 2) pid = 0;
        saved = Object();
        saved.members.push_back({"state", Number(h.state)});
        saved.members.push_back({"enabled", Flag(h.enabled)});
        saved.members.push_back({"ssidHex", Text(ssid)});
        saved.members.push_back({"maxPeers", Number(h.maxPeers)});
        saved.members.push_back({"holder", Number(pid)});
    });
}

}  // namespace orv::sim

#endif  // _WIN32
