#pragma once
// Work cut into pieces that run side by side.

#include <functional>

namespace zc {

// Runs work(0) to work(count - 1) side by side: the calling thread takes
// pieces, and so do the threads of a pool kept for the whole process, as
// starting a thread costs about as much as a piece of the work. When the
// pool is busy (a piece that cuts its own work into pieces, say) or no
// thread can be had, the pieces get threads of their own or run on the
// calling thread. Returns once every piece is done. Pieces must not wait
// for one another.
void runPieces(int count, const std::function<void(int)>& work);

} // namespace zc
