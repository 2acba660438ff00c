#pragma once
// The asynchronous asset loader, addressed by text. Files are read and decoded on one worker
// thread; every completion runs on the main thread at a frame start (Stage::FrameStart, order 10),
// never inside the call that started the load.
//
// A completion that captures a component should pass that component as `owner`: a completion
// whose owner has died by then is dropped. Loads still running when a new engine starts are
// dropped too.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/object.h"

class GameObject;
class Texture2D;
class Transform;

namespace Assets {

// Decodes the PNG or JPEG file at `address` into an RGBA32 texture with mipmaps and hands it to
// `done`; nullptr (and an error in the log) when no file is there or it is no image. The address is
// a path in the content folder, or in one of the texture folders.
void LoadTextureAsync(const std::string& address, std::function<void(std::shared_ptr<Texture2D>)> done,
                      Object* owner = nullptr);
// Folders of the content folder where texture addresses are also looked up, in the order added
// ("decals" lets "Basic/3.png" find decals/Basic/3.png); forgotten when a new engine starts.
void AddTextureFolder(const std::string& contentFolder);

// Builds the template registered (Engine::RegisterTemplate) under the address, e.g.
// "Assets/Prefabs/MenuCars/3.prefab", as a child of `parent` keeping the template's local placement,
// and hands it to `done`. With no such template it never completes and logs an error; with the
// parent destroyed meanwhile it is dropped.
void InstantiateAsync(const std::string& address, Transform* parent, std::function<void(GameObject*)> done);

// Runs `work` on the worker thread and hands its result to `done` on the main thread.
template <class T>
void RunAsync(std::function<T()> work, std::function<void(T)> done, Object* owner = nullptr);

// Blocks until every load started so far (and those their completions start) has finished, running
// the completions here; for tests and tools.
void WaitAll();
// Loads started and not yet completed.
int PendingCount();

// The untyped core: `work` runs on the worker and returns what the main thread runs next.
void Submit(std::function<std::function<void()>()> work, Object* owner);

template <class T>
void RunAsync(std::function<T()> work, std::function<void(T)> done, Object* owner) {
  Submit(
      [work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
        auto result = std::make_shared<T>(work());
        return [done = std::move(done), result] { done(std::move(*result)); };
      },
      owner);
}

}  // namespace Assets
