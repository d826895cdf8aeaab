// RuntimeMeshAtlasCombiner: on its first frame turns a group of static objects into one object
// that draws in one call. The main textures of the group's renderers are packed into one atlas
// (atlasSize pixels a side, `padding` apart), every mesh's texture coordinates are moved into its
// own texture's place (clamped to 0..1 first, so tiling is lost), the meshes are merged in world
// space into a new top-level object "<root name>_Combined" at the origin, which draws with a new
// lit material on the atlas, and the combined objects are deactivated.
// Each mesh takes the place of the texture of the renderer on its own object; an object whose
// material has no texture takes no part and stays as it is, as do inactive objects.
// A texture the CPU cannot read is read back through the renderer first. The colours and other
// settings of the source materials are not carried over.
// Depends on: engine core, render (MeshRenderer, Mesh, Texture, Mat4), log.
#pragma once

#include "engine/core/Object.h"

class RuntimeMeshAtlasCombiner : public eng::Component {
 public:
  eng::Ref<eng::Object> rootObject;
  int atlasSize = 512;
  int padding = 2;

  void OnStart() override;

  static void Register();

 private:
  void CombineMeshes();
};
