#pragma once

// True when a GL context is current on the calling thread. GL objects may only be deleted
// there: without a context the calls reach no driver, and at process end there is none.
bool isGLContextCurrent();
