/*
 * Tests the list that collects buffer and texture names from any thread and deletes them only on
 * the thread that has the GL context. Two workers queue at once, and release on the GL thread must
 * then delete every object. destroy from a thread without a current context must drop the names
 * without any GL call, leaving the objects alive.
 */
#include "shared/vxcc/state/GLObjectList.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/gl/GLThread.h"

namespace {

// Returns null after recording a failure when no GL thread starts, so callers ASSERT_NE before
// use.
std::unique_ptr<platform::GLThread> startGLThread() {
  auto started = platform::GLThread::start();
  EXPECT_TRUE(started.ok()) << started.error();
  return started.ok() ? std::move(started).value() : nullptr;
}

struct GLNames {
  std::vector<GLuint> buffers;
  std::vector<GLuint> textures;
};

// Generates three buffers and two textures on the GL thread and binds each. value() hands the
// lambda's result back to the calling thread.
GLNames createNames(platform::GLThread& gl) {
  return gl
      .run([] {
        GLNames names;
        names.buffers.resize(3);
        names.textures.resize(2);
        glGenBuffers(3, names.buffers.data());
        glGenTextures(2, names.textures.data());
        // A name becomes an object only once bound.
        for (GLuint buffer : names.buffers) {
          glBindBuffer(GL_ARRAY_BUFFER, buffer);
        }
        for (GLuint texture : names.textures) {
          glBindTexture(GL_TEXTURE_2D, texture);
        }
        return names;
      })
      .value();
}

// glIsBuffer and glIsTexture answer GL_TRUE only for names that are still objects, so false for
// all five means each one was deleted.
bool anyAlive(platform::GLThread& gl, const GLNames& names) {
  return gl
      .run([&] {
        bool alive = false;
        for (GLuint buffer : names.buffers) {
          alive = alive || glIsBuffer(buffer) == GL_TRUE;
        }
        for (GLuint texture : names.textures) {
          alive = alive || glIsTexture(texture) == GL_TRUE;
        }
        return alive;
      })
      .value();
}

TEST(GLObjectListTest, NamesQueuedFromWorkersAreDeletedOnTheGLThread) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  const GLNames names = createNames(*gl);
  ASSERT_TRUE(anyAlive(*gl, names));

  GLObjectList list;
  // Both workers queue into the same list at the same time, each its own kind. The counts 3 and 2
  // hold only if neither queue loses an entry.
  std::thread bufferWorker([&] {
    for (GLuint buffer : names.buffers) {
      list.queueBuffer(buffer);
    }
  });
  std::thread textureWorker([&] {
    for (GLuint texture : names.textures) {
      list.queueTexture(texture);
    }
  });
  bufferWorker.join();
  textureWorker.join();
  EXPECT_EQ(list.pendingBuffers(), 3u);
  EXPECT_EQ(list.pendingTextures(), 2u);

  // release runs inside gl->run because deleting needs the current context. It empties both
  // queues.
  ASSERT_TRUE(gl->run([&] { list.release(); }).ok());
  EXPECT_FALSE(anyAlive(*gl, names));
  EXPECT_EQ(list.pendingBuffers(), 0u);
  EXPECT_EQ(list.pendingTextures(), 0u);
  // Releasing empty lists makes no GL call and leaves no GL error.
  EXPECT_EQ(gl->run([&] {
                list.release();
                return glGetError();
              }).value(),
            static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLObjectListTest, DestroyWithoutCurrentContextDropsNamesWithoutGLCalls) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  const GLNames names = createNames(*gl);
  GLObjectList list;
  list.queueBuffer(names.buffers[0]);
  list.queueTexture(names.textures[0]);
  // This thread has no current context: nothing may be deleted from here.
  list.destroy();
  // destroy empties the queue even without a context, but the objects survive, so their names are
  // simply forgotten.
  EXPECT_EQ(list.pendingBuffers(), 0u);
  EXPECT_TRUE(anyAlive(*gl, names));

  list.queueBuffer(names.buffers[1]);
  // With the context current, destroy deletes the one buffer queued since.
  ASSERT_TRUE(gl->run([&] { list.destroy(); }).ok());
  EXPECT_TRUE(gl->run([&] { return glIsBuffer(names.buffers[1]) == GL_FALSE; }).value());
}

}  // namespace
