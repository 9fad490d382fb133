/*
 * Talks to the X server as a second client beside the viewer: it finds the viewer's window by
 * title, reads its pixels, sends it input and window requests, and counts its frames. A
 * TestDisplay owns the connection, and a ViewerWindow borrows it, so the connection must outlive
 * the window object. Frame counting rests on one damage object per ViewerWindow, which reports
 * once and then stays silent until it is repaired; the methods that count therefore repair it
 * after taking reports. Requests are buffered by Xlib, which is why many methods end with XSync.
 */
#include "tests/e2e/harness/test_display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Xlib's default handler ends the process on a protocol error; returning from this one lets the
// program go on. Xlib ignores the value returned.
int ignoreError(Display*, XErrorEvent*) {
    return 0;  // the call that failed shows it by its result
}

// The viewable windows with this WM_NAME among the root window's children.
std::vector<Window> viewableTopLevelWindows(Display* display, const std::string& title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    // Only direct children of the root are looked at, so a window that a window manager has placed
    // inside a frame of its own is not found here.
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window can go between the query and this call; it is passed over.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        if (attributes.map_state != IsViewable) continue;
        if (windowName(display, children[i]) == title) found.push_back(children[i]);
    }
    // Xlib allocated the list, and the caller has to free it; it is null when the root has no
    // children.
    if (children != nullptr) XFree(children);
    return found;
}

// One colour channel of a pixel value, for a mask such as 0xff0000.
class Channel {
  public:
    // Shifts past the mask's trailing zeros: 0xff00 gives shift 8 and maximum 255, 0xf800 gives
    // shift 11 and maximum 31. The test for zero keeps an empty mask from looping for ever; its
    // maximum stays 0.
    explicit Channel(unsigned long mask) : mask_(mask) {
        while (mask_ != 0 && ((mask_ >> shift_) & 1) == 0)
            ++shift_;
        maximum_ = mask_ >> shift_;
    }
    std::uint8_t of(unsigned long pixel) const {
        const unsigned long value = (pixel & mask_) >> shift_;
        if (maximum_ == 255) return static_cast<std::uint8_t>(value);  // the usual 8 bits
        // Stretches narrower or wider channels to 0..255, rounding down: with a maximum of 31, 31
        // becomes 255 and 16 becomes 4080 / 31 = 131. An empty mask gives 0 instead of a division
        // by zero.
        return maximum_ == 0 ? 0 : static_cast<std::uint8_t>(value * 255 / maximum_);
    }

  private:
    unsigned long mask_;
    int shift_ = 0;
    unsigned long maximum_ = 0;
};

// The pixel value at (x, y); reads 32-bit pixels directly, as XGetPixel is slow.
unsigned long pixelAt(XImage* image, int x, int y) {
    if (image->bits_per_pixel != 32) return XGetPixel(image, x, y);
    // Rows are stepped by bytes_per_line, which may include padding after the last pixel.
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->data) +
                        static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + 4 * x;
    // The order is the image's, not this machine's: the bytes 33 22 11 00 (hex), least significant
    // first, make 0x112233.
    if (image->byte_order == LSBFirst) {
        // The top byte is widened before its shift; as an int, a value of 128 or more would reach
        // the sign bit and spread into the upper half of a 64-bit result.
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
               static_cast<unsigned long>(bytes[3]) << 24;
    }
    return bytes[3] | bytes[2] << 8 | bytes[1] << 16 | static_cast<unsigned long>(bytes[0]) << 24;
}

// A macro cannot be passed as a deleter function, so it is wrapped in a type. It frees the pixel
// data along with the image.
struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }  // a macro
};
using RawImage = std::unique_ptr<XImage, DestroyImage>;

// The window's contents as the server sends them; null if the window has gone.
RawImage grabRaw(Display* display, Window window) {
    // The size is asked for anew on each grab, so it follows a resize. If the window shrinks
    // before XGetImage runs, that request fails and the result is null too.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    return RawImage(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
}

}  // namespace

std::string windowName(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    // Copied before the free, as Xlib's string is the caller's to release.
    const std::string result = name;
    XFree(name);
    return result;
}

WindowClass windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return {};
    // Either name may be null, from which a std::string must not be built.
    WindowClass result{hint.res_name != nullptr ? hint.res_name : "",
                       hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

TestDisplay::TestDisplay(const std::string& name) {
    // Set before connecting. The handler belongs to the whole process, not to this connection, and
    // the destructor leaves it in place.
    XSetErrorHandler(&ignoreError);
    // A server that has just seen clients go can refuse a new one for a moment (EAGAIN).
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The attempt comes before the look at the clock, so there is at least one. If none succeeds
    // in time display_ stays null, which isOpen() reports.
    while ((display_ = XOpenDisplay(name.c_str())) == nullptr && Clock::now() < deadline) {
        ::usleep(20000);
    }
}

TestDisplay::~TestDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<Window> TestDisplay::waitForWindow(const std::string& title,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        // Looked at before the clock is, so even a zero timeout gives one look.
        const std::vector<Window> windows = viewableTopLevelWindows(display_, title);
        if (windows.size() == 1) return windows.front();
        if (windows.size() > 1) return std::nullopt;
        ::usleep(10000);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

ViewerWindow::ViewerWindow(Display* display, Window window) : display_(display), window_(window) {
    int errorBase = 0;
    // Returning here leaves damage_ at 0, the mark by which the other methods know that frames
    // cannot be counted.
    if (XDamageQueryExtension(display_, &damageNotify_, &errorBase) == 0) return;
    // The query gave the extension's first event number, which the server chooses; the damage
    // event is an offset from it.
    damageNotify_ += XDamageNotify;
    // Sends one event when the damage goes from empty to non-empty, and no further one until it is
    // subtracted.
    damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
    XSync(display_, False);
}

ViewerWindow::~ViewerWindow() {
    // Gone already if the window has gone; the error that causes is ignored.
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    XSync(display_, False);
}

std::string ViewerWindow::title() const {
    return windowName(display_, window_);
}

WindowClass ViewerWindow::windowClass() const {
    return e2e::windowClass(display_, window_);
}

WindowGeometry ViewerWindow::geometry() const {
    XWindowAttributes attributes{};
    // The result is not checked: for a window that has gone, the zeros set above are returned.
    XGetWindowAttributes(display_, window_, &attributes);
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

std::optional<Image> ViewerWindow::grab() const {
    const RawImage raw = grabRaw(display_, window_);
    if (!raw) return std::nullopt;
    Image image;
    image.width = raw->width;
    image.height = raw->height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    // The masks come from the image itself, so the order and width of the channels are not
    // assumed.
    const Channel red(raw->red_mask);
    const Channel green(raw->green_mask);
    const Channel blue(raw->blue_mask);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = pixelAt(raw.get(), x, y);
            image.pixels.push_back({red.of(pixel), green.of(pixel), blue.of(pixel)});
        }
    }
    return image;
}

bool ViewerWindow::waitForNewFrames(int count, std::chrono::milliseconds timeout) const {
    return waitForNewFrames(count, timeout, nullptr);
}

bool ViewerWindow::waitForNewFramesWhileThePointerMoves(int count,
                                                        std::chrono::milliseconds timeout) const {
    const WindowGeometry at = geometry();
    constexpr int kStep = 3;
    int offset = 0;
    return waitForNewFrames(count, timeout, [&] {
        // From the left edge to the right and back, through the middle of the window.
        offset = (offset + kStep) % (2 * at.width);
        // With a width of 400 the offset runs over 0..799: 399 gives x = 399, then 402 gives 799 -
        // 402 = 397, on the way back.
        const int x = offset < at.width ? offset : 2 * at.width - 1 - offset;
        XTestFakeMotionEvent(display_, -1, at.x + x, at.y + at.height / 2, CurrentTime);
        XFlush(display_);
    });
}

bool ViewerWindow::drawnSinceAsked() const {
    if (damage_ == 0) return false;
    // Brings in the reports the server has sent so far, before the queue is looked through.
    XSync(display_, False);
    bool drawn = false;
    XEvent event;
    while (XCheckTypedEvent(display_, damageNotify_, &event))
        drawn = true;
    // Rearms the report for the next call. waitForNewFrames() consumes reports of the same damage
    // object, so frames it has taken are not told of here.
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    return drawn;
}

bool ViewerWindow::waitForNewFrames(int count, std::chrono::milliseconds timeout,
                                    const std::function<void()>& meanwhile) const {
    if (damage_ == 0) return false;
    const auto deadline = Clock::now() + timeout;
    // The damage reports only that the window has been drawn into since it was last repaired,
    // so each report after a repair is at least one new frame.
    const auto repair = [&] { XDamageSubtract(display_, damage_, None, None); };
    repair();
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, damageNotify_, &event)) {
        // of frames drawn before the call
    }
    // Needed a second time: a frame drawn after the first repair had its event thrown away by the
    // loop, and its damage would keep the server silent until the timeout.
    repair();
    int frames = 0;
    while (frames < count) {
        // Reports are taken before the clock is checked, so one that has already arrived counts
        // even when time is up. A count of 0 succeeds without waiting.
        if (XCheckTypedEvent(display_, damageNotify_, &event)) {
            ++frames;
            repair();
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (meanwhile) meanwhile();
        // Repairs and pointer moves may still be in Xlib's buffer, and poll does not send them;
        // the server could not answer what it has not received.
        XFlush(display_);
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // Short when there is something to do between waits, so that it is called often; otherwise
        // poll wakes as soon as the server sends something.
        const long wait = meanwhile ? 2 : 50;
        ::poll(&connection, 1, static_cast<int>(std::min<long>(left.count(), wait)));
    }
    return true;
}

bool ViewerWindow::pressKey(KeySym keysym) const {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return false;
    // Level 0 is the key without Shift: 'a' is found there and needs none, while 'A' on the same
    // key is not, so Shift is held.
    const KeyCode shift = XkbKeycodeToKeysym(display_, code, 0, 0) == keysym
                              ? 0
                              : XKeysymToKeycode(display_, XK_Shift_L);
    // XTest keys go to whichever window has the focus, so it is set first.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    if (shift != 0) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Released again, or it would stay down for later keys.
    if (shift != 0) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    // The server has processed the key by now, but the viewer may not have read it; waiting for
    // frames covers that.
    XSync(display_, False);
    return true;
}

bool ViewerWindow::setMapped(bool mapped, std::chrono::milliseconds timeout) const {
    if (mapped) {
        XMapWindow(display_, window_);
    } else {
        XUnmapWindow(display_, window_);
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        XWindowAttributes attributes{};
        XSync(display_, False);
        if (XGetWindowAttributes(display_, window_, &attributes) == 0) return false;
        // A window that is mapped inside an unmapped parent counts as mapped, since only
        // IsUnmapped is told apart.
        if ((attributes.map_state != IsUnmapped) == mapped) return true;
        if (Clock::now() >= deadline) return false;
        ::usleep(10000);
    }
}

void ViewerWindow::resize(int width, int height) const {
    // Only the request is complete on return; the viewer may not have redrawn at the new size yet.
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void ViewerWindow::closeLikeWindowManager() const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the viewer.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
}

void ViewerWindow::destroyLikeAnotherClient() const {
    // From here on grab() returns nothing and setMapped() false, while the object itself may still
    // be destroyed as usual.
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

}  // namespace velmora::e2e
