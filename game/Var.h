#pragma once
// Var: shortcuts to the game controller, its canvas controller and its camera controller.
// CC and Cam are templates so that this header needs neither class: Var::CC() names the
// CanvasController, Var::Cam() the CameraController, where those headers are included.
#include "game/GameController.h"

class CanvasController;
class CameraController;

struct Var {
    static GameController* GC() { return GameController::Instance(); }
    template <class T = CanvasController>
    static T* CC() {
        GameController* gc = GC();
        return gc ? dynamic_cast<T*>(gc->canvasController.get()) : nullptr;
    }
    template <class T = CameraController>
    static T* Cam() {
        GameController* gc = GC();
        return gc ? dynamic_cast<T*>(gc->cameraController.get()) : nullptr;
    }
};
