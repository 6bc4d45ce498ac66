// Why a file was not taken, so that the user can be told in one sentence.
#pragma once

namespace liba {

enum class FileRefusal {
    none,            // taken (or there was nothing to take: no such file where none is needed)
    unreadable,      // missing, or it cannot be opened or read whole
    too_large,       // larger than a file of its kind may be
    not_understood,  // not written in the form of its kind
};

}  // namespace liba
