// Whoever stops a recording may show the user the rest of it going to the file: Document::stop
// tells it when much recorded sound is still on its way there. The screens' forms listen.
#pragma once

namespace audio {
class ActiveBuffer;
}

class DrainListener {
public:
    virtual ~DrainListener() = default;
    // Shows the progress until the buffer holds no block and returns true; false at once
    // when nothing is shown, and the Document waits with the busy cursor.
    virtual bool on_draining(audio::ActiveBuffer& buffer) = 0;
};
