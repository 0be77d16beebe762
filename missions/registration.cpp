#include "missions/registration.h"

#include <mutex>

#include "engine/physics_vehicle.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "fps/patrol_route.h"
#include "missions/car_drive_script.h"
#include "missions/chase_camera.h"
#include "missions/drive_pedal.h"
#include "missions/enemy.h"
#include "missions/enemy_spawn_script.h"
#include "missions/final_game_over.h"
#include "missions/finish_line.h"
#include "missions/fps_rules.h"
#include "missions/health_slider.h"
#include "missions/helthtriger.h"
#include "missions/level_manager_script.h"
#include "missions/levels_data.h"
#include "missions/mission_hud.h"
#include "missions/game_play_script.h"
#include "missions/level_manager_script.h"
#include "missions/levels_data.h"
#include "missions/run_countdown.h"
#include "missions/run_dialog.h"
#include "missions/run_ghost.h"
#include "missions/run_hud.h"
#include "missions/run_menu_script.h"
#include "missions/run_result_script.h"
#include "missions/run_showroom.h"
#include "missions/set_player_weapon.h"
#include "missions/tutorial_game_script.h"
#include "missions/tutorial_overlay.h"

namespace missions {

void registerMissionTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    // Referenced types first: a reference field takes its type's name at registration.
    r.addRecord<LevelsData>("LevelsData")
        .field("levelno", &LevelsData::levelno)
        .field("totalNoOfEnemies", &LevelsData::totalNoOfEnemies)
        .field("hasBossFight", &LevelsData::hasBossFight)
        .field("enemiesCount", &LevelsData::enemiesCount)
        .field("HealthkitCount", &LevelsData::HealthkitCount);
    r.add<Enemy>("Enemy");
    r.add<BossEnemy>("BossEnemy");
    r.add<LevelManagerScript>("LevelManagerScript")
        .field("levels", &LevelManagerScript::levels)
        .field("levelPrefs", &LevelManagerScript::levelPrefs)
        .field("musicPrefs", &LevelManagerScript::musicPrefs)
        .field("soundEffectsPrefs", &LevelManagerScript::soundEffectsPrefs)
        .field("spawnPoints", &LevelManagerScript::spawnPoints)
        .field("rIndx", &LevelManagerScript::rIndx)
        .field("fpsPlayer", &LevelManagerScript::fpsPlayer)
        .field("instantiateEnemies", &LevelManagerScript::instantiateEnemies)
        .field("wayPoints", &LevelManagerScript::wayPoints)
        .field("backgroundMusic", &LevelManagerScript::backgroundMusic)
        .field("soundEffects", &LevelManagerScript::soundEffects)
        .field("playerControlCanvas", &LevelManagerScript::playerControlCanvas)
        .field("playerButtonsControls", &LevelManagerScript::playerButtonsControls)
        .field("pausePanel", &LevelManagerScript::pausePanel)
        .field("endAnimsImg", &LevelManagerScript::endAnimsImg)
        .field("healButton", &LevelManagerScript::healButton)
        .field("healChances", &LevelManagerScript::healChances)
        .field("headShotText", &LevelManagerScript::headShotText)
        .field("painFade", &LevelManagerScript::painFade)
        .field("healChanceText", &LevelManagerScript::healChanceText)
        .field("handpointer", &LevelManagerScript::handpointer)
        .field("isHandpointer", &LevelManagerScript::isHandpointer)
        .field("levelcomplete", &LevelManagerScript::levelcomplete)
        .field("playerCamera", &LevelManagerScript::playerCamera)
        .field("HelpDialogue", &LevelManagerScript::HelpDialogue)
        .field("levelCompleteDialogue", &LevelManagerScript::levelCompleteDialogue)
        .field("levelFailedDialogue", &LevelManagerScript::levelFailedDialogue)
        .field("gameOverScript", &LevelManagerScript::gameOverScript)
        .field("loading", &LevelManagerScript::loading)
        .field("loadingbar", &LevelManagerScript::loadingbar)
        .field("pauseBtn", &LevelManagerScript::pauseBtn)
        .handler("LevelFailed", &LevelManagerScript::LevelFailed)
        .handler("HideHeadShotText", &LevelManagerScript::HideHeadShotText)
        .handler("HealPlayer", &LevelManagerScript::HealPlayer)
        .handler("PauseButton", &LevelManagerScript::PauseButton)
        .handler("ResumeButton", &LevelManagerScript::ResumeButton)
        .handler("HelpOKButton", &LevelManagerScript::HelpOKButton)
        .handler("RestartBtn", &LevelManagerScript::RestartBtn)
        .handler("Menu", &LevelManagerScript::Menu)
        .handler("Next", &LevelManagerScript::Next);
    r.add<MissionHud>("MissionHud");
    r.add<EnemySpawnScript>("EnemySpawnScript")
        .field("enemyCount", &EnemySpawnScript::enemyCount)
        .field("enemyCountText", &EnemySpawnScript::enemyCountText)
        .field("enemies", &EnemySpawnScript::enemies);
    r.add<FinalGameOver>("FinalGameOver")
        .field("LevelFailed", &FinalGameOver::LevelFailed)
        .field("levelComplete", &FinalGameOver::levelComplete)
        .field("loading", &FinalGameOver::loading)
        .field("loadingbar", &FinalGameOver::loadingbar)
        .field("earningTxt", &FinalGameOver::earningTxt)
        .field("earningBar", &FinalGameOver::earningBar)
        .field("rateUsdialog", &FinalGameOver::rateUsdialog)
        .field("totalEarning", &FinalGameOver::totalEarning)
        .field("totalEarningTxt", &FinalGameOver::totalEarningTxt)
        .field("Stars", &FinalGameOver::Stars)
        .field("storePage", &FinalGameOver::storePage)
        .handler("Next", &FinalGameOver::Next)
        .handler("Restart", &FinalGameOver::Restart)
        .handler("mainMenu", &FinalGameOver::mainMenu)
        .handler("Rateuslater", &FinalGameOver::Rateuslater)
        .handler("Rateusnow", &FinalGameOver::Rateusnow);
    r.add<SetPlayerWeapon>("SetPlayerWeapon").field("weapons", &SetPlayerWeapon::weapons);
    r.add<TutorialGameScript>("TutorialGameScript")
        .field("tutorialPlayerControls", &TutorialGameScript::tutorialPlayerControls)
        .field("playButton", &TutorialGameScript::playButton)
        .field("joystickImg1", &TutorialGameScript::joystickImg1)
        .field("trackpadImg2", &TutorialGameScript::trackpadImg2)
        .field("follwSignImg", &TutorialGameScript::follwSignImg)
        .field("joystickObj", &TutorialGameScript::joystickObj)
        .field("levelCompleteDialogue", &TutorialGameScript::levelCompleteDialogue)
        .field("endAnimsImg", &TutorialGameScript::endAnimsImg)
        .field("playerControlCanvas", &TutorialGameScript::playerControlCanvas)
        .field("playerCamera", &TutorialGameScript::playerCamera)
        .field("pausePanel", &TutorialGameScript::pausePanel)
        .field("loadingbar", &TutorialGameScript::loadingbar)
        .field("loading", &TutorialGameScript::loading)
        .field("earningTxt", &TutorialGameScript::earningTxt)
        .field("levelCompleteClip", &TutorialGameScript::levelCompleteClip)
        .field("backgroundMusic", &TutorialGameScript::backgroundMusic)
        .field("soundEffects", &TutorialGameScript::soundEffects)
        .field("totalEarning", &TutorialGameScript::totalEarning)
        .field("musicPrefs", &TutorialGameScript::musicPrefs)
        .field("soundEffectsPrefs", &TutorialGameScript::soundEffectsPrefs)
        .field("levelcomplete", &TutorialGameScript::levelcomplete)
        .handler("PauseButton", &TutorialGameScript::PauseButton)
        .handler("ResumeButton", &TutorialGameScript::ResumeButton)
        .handler("MenuforPause", &TutorialGameScript::MenuforPause)
        .handler("mainMenu", &TutorialGameScript::mainMenu)
        .handler("Restart", &TutorialGameScript::Restart)
        .handler("Next", &TutorialGameScript::Next);
    r.add<Helthtriger>("Helthtriger")
        .field("pickedhealth", &Helthtriger::pickedhealth)
        .field("pickupSound", &Helthtriger::pickupSound)
        .field("handPointer", &Helthtriger::handPointer)
        .handler("HealthKitTxt", &Helthtriger::HealthKitTxt);
    r.add<HealthSlider>("HealthSlider");
    r.add<TutorialOverlay>("TutorialOverlay")
        .field("hints", &TutorialOverlay::hints)
        .field("arrowText", &TutorialOverlay::arrowText)
        .field("endText", &TutorialOverlay::endText)
        .field("completionDialog", &TutorialOverlay::completionDialog)
        .field("mirrored", &TutorialOverlay::mirrored);
    // The timed vehicle run.
    r.add<GamePlayScript>("GamePlayScript")
        .field("BicycleList", &GamePlayScript::BicycleList)
        .field("Loader", &GamePlayScript::Loader)
        .field("target", &GamePlayScript::target)
        .field("loaderspawnobj", &GamePlayScript::loaderspawnobj)
        .field("Spawnpoints", &GamePlayScript::Spawnpoints)
        .field("mytime", &GamePlayScript::mytime)
        .field("timeRemaning", &GamePlayScript::timeRemaning)
        .field("scoress", &GamePlayScript::scoress)
        .field("totalpoints", &GamePlayScript::totalpoints)
        .field("pauseMenu", &GamePlayScript::pauseMenu)
        .field("Loading", &GamePlayScript::Loading)
        .field("ObjectiveDialog", &GamePlayScript::ObjectiveDialog)
        .field("controllerButtonsPanel", &GamePlayScript::controllerButtonsPanel)
        .field("click", &GamePlayScript::click)
        .field("levelPlayed", &GamePlayScript::levelPlayed)
        .handler("LevelComplete", &GamePlayScript::LevelComplete)
        .handler("TimeOver", &GamePlayScript::TimeOver)
        .handler("PauseButton", &GamePlayScript::PauseButton)
        .handler("resumeFunction", &GamePlayScript::resumeFunction)
        .handler("skipLevelButtonClick", &GamePlayScript::skipLevelButtonClick)
        .handler("skipLevelyesButton", &GamePlayScript::skipLevelyesButton)
        .handler("skipLevelNoButton", &GamePlayScript::skipLevelNoButton)
        .handler("objectiveokbutton", &GamePlayScript::objectiveokbutton)
        .handler("OkObjectiveDialog", &GamePlayScript::OkObjectiveDialog)
        .handler("ResetCar1", &GamePlayScript::ResetCar1)
        .handler("restart", &GamePlayScript::restart)
        .handler("Menu", &GamePlayScript::Menu)
        .handler("SettingTootgle", &GamePlayScript::SettingTootgle)
        .handler("playClickSound", &GamePlayScript::playClickSound);
    r.add<RunCountdown>("RunCountdown")
        .field("gamePlay", &RunCountdown::gamePlay)
        .field("timeLeftText", &RunCountdown::timeLeftText)
        .field("warnBelow", &RunCountdown::warnBelow);
    r.add<RunGhost>("RunGhost")
        .field("gamePlay", &RunGhost::gamePlay)
        .field("cars", &RunGhost::cars)
        .field("timeText", &RunGhost::timeText)
        .field("timeBox", &RunGhost::timeBox);
    r.add<RunHud>("RunHud")
        .field("gamePlay", &RunHud::gamePlay)
        .field("courseText", &RunHud::courseText)
        .field("speedText", &RunHud::speedText);
    r.add<RunShowroom>("RunShowroom")
        .field("vehicles", &RunShowroom::vehicles)
        .field("turnSpeed", &RunShowroom::turnSpeed);
    r.add<RunDialog>("RunDialog")
        .field("freezeGame", &RunDialog::freezeGame)
        .handler("Show", &RunDialog::Show)
        .handler("Hide", &RunDialog::Hide);
    r.add<FinishLine>("FinishLine").field("gamePlay", &FinishLine::gamePlay);
    r.add<CarDriveScript>("CarDriveScript")
        .field("vehicle", &CarDriveScript::vehicle)
        .field("maxSpeed", &CarDriveScript::maxSpeed)
        .field("reverseFactor", &CarDriveScript::reverseFactor)
        .field("steerSpeed", &CarDriveScript::steerSpeed)
        .field("idleBrake", &CarDriveScript::idleBrake)
        .field("steerReturnSpeed", &CarDriveScript::steerReturnSpeed)
        .field("cornering", &CarDriveScript::cornering)
        .field("heldThrottle", &CarDriveScript::heldThrottle)
        .field("heldSteer", &CarDriveScript::heldSteer);
    r.add<DrivePedal>("DrivePedal")
        .field("throttle", &DrivePedal::throttle)
        .field("steer", &DrivePedal::steer);
    r.add<ChaseCamera>("ChaseCamera")
        .field("gamePlay", &ChaseCamera::gamePlay)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("lookHeight", &ChaseCamera::lookHeight)
        .field("stiffness", &ChaseCamera::stiffness);
    r.add<RunResultScript>("RunResultScript")
        .field("titleText", &RunResultScript::titleText)
        .field("detailText", &RunResultScript::detailText)
        .field("earningText", &RunResultScript::earningText)
        .field("cashText", &RunResultScript::cashText)
        .field("completeBanner", &RunResultScript::completeBanner)
        .field("failedBanner", &RunResultScript::failedBanner)
        .field("nextButton", &RunResultScript::nextButton)
        .field("courseCount", &RunResultScript::courseCount)
        .field("click", &RunResultScript::click)
        .handler("RetryButton", &RunResultScript::RetryButton)
        .handler("NextButton", &RunResultScript::NextButton)
        .handler("MenuButton", &RunResultScript::MenuButton);
    r.add<RunMenuScript>("RunMenuScript")
        .field("vehicleText", &RunMenuScript::vehicleText)
        .field("vehicleNames", &RunMenuScript::vehicleNames)
        .field("cashText", &RunMenuScript::cashText)
        .field("courseCount", &RunMenuScript::courseCount)
        .field("click", &RunMenuScript::click)
        .handler("PlayCourse", &RunMenuScript::PlayCourse)
        .handler("GameMenuButton", &RunMenuScript::GameMenuButton);
    installFpsRules();
  });
}

}  // namespace missions
