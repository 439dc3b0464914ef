#include "Blocks/ModalKeyCapture.h"

namespace kelvra::ModalKeyCapture {

int& activeCount() {
    static int count = 0;
    return count;
}

} // namespace kelvra::ModalKeyCapture
