// The names of the pressable controls, declared once. A screen names its control with one of
// these (the control's object name is the key of the InputManager registry), and every reader
// of its presses (the screen's manager, the key shortcuts, the scripted runner's `press`) asks
// for the same constant.
#pragma once

namespace Controls {
// ---- the drive's buttons, read by the in-game menu (GameMenuManager) ----
inline constexpr char DriftMode[] = "DriftMode";
inline constexpr char FrontLights[] = "FrontLights";
inline constexpr char Pause[] = "Pause";
inline constexpr char ContinueButton[] = "ContinueButton";
inline constexpr char RestartButton[] = "RestartButton";
inline constexpr char BackToGarage[] = "BackToGarage";
inline constexpr char Refresh[] = "Refresh";
inline constexpr char SwitchCamera[] = "Switch Camera";
inline constexpr char SlowMo[] = "SlowMo";
// ---- the control-type buttons, named as the steering methods (ControlTypes) ----
inline constexpr char LR[] = "LR";
inline constexpr char Gyroscope[] = "Gyroscope";
inline constexpr char Wheel[] = "Wheel";
// ---- the drive's panels, read by the drive controller (GameScript) ----
inline constexpr char OpenCustomize[] = "Open_Customize";
inline constexpr char OpenWheels[] = "Open_Wheels";
// ---- the garage (GaragePlayerScript, CameraController) and its world chooser ----
inline constexpr char StartButton[] = "Start_Button";
inline constexpr char LeftArrow[] = "Left_Arrow";
inline constexpr char RightArrow[] = "Right_Arrow";
inline constexpr char CustomizeButton[] = "Customize_Button";
inline constexpr char OnlineButton[] = "Online_Button";
inline constexpr char PolicePursuit[] = "Police_Pursuit";
inline constexpr char Traffic[] = "Traffic";
inline constexpr char ArenaButton[] = "Arena_Button";
inline constexpr char BuyButton[] = "Buy_Button";
inline constexpr char ChooseCharacterButton[] = "Choose_Character_Button";
inline constexpr char LockIcon[] = "Lock_Icon";
inline constexpr char NoAds[] = "NoAds";
/// The garage's settings panel (SettingsPanel) and its way back.
inline constexpr char GarageSettings[] = "Garage_Settings";
inline constexpr char GarageSettingsBack[] = "Garage_Settings_Back";
/// The held area of the customise view that turns the camera around the car.
inline constexpr char OrbitCameraSlide[] = "OrbitCameraSlide";
/// The customise view's way back to the room.
inline constexpr char CustomizeBack[] = "Customize_Back";
// ---- the customise pages (RealTimeVehicleModification) and the disk and tyre lists ----
inline constexpr char WheelsPage[] = "Wheels";
inline constexpr char PaintPage[] = "Paint";
inline constexpr char CarAndGlass[] = "CarAndGlass";
inline constexpr char TyreAndDisk[] = "TyreAndDisk";
inline constexpr char Technical[] = "Technical";
inline constexpr char SuspensionPage[] = "Suspension";
inline constexpr char Systems[] = "Systems";
/// The customise marker over the bonnet, and the engine entry of the customise pages.
inline constexpr char TuningMarker[] = "Tuning_customize";
inline constexpr char WheelsMarker[] = "Wheels_customize";
inline constexpr char PaintMarker[] = "Paint_customize";
inline constexpr char DiskUp[] = "Disk_Up";
inline constexpr char DiskDown[] = "Disk_Down";
inline constexpr char TyreUp[] = "Tyre_Up";
inline constexpr char TyreDown[] = "Tyre_Down";
inline constexpr char RightScene[] = "RightScene";
inline constexpr char LeftScene[] = "LeftScene";
inline constexpr char StartGame[] = "StartGame";
inline constexpr char BackScene[] = "BackScene";
/// The online entry (ChooseOnlineScript) closes.
inline constexpr char BackOnline[] = "BackOnline";
// ---- day or night, in the world choice (ChooseSceneScript) and the traffic choice ----
inline constexpr char Day[] = "Day";
inline constexpr char Night[] = "Night";
// ---- the traffic choice (ChooseTrafficMenu) and its garage target ----
inline constexpr char BackTraffic[] = "BackTraffic";
/// A traffic world's button: this prefix and the world's scene name.
inline constexpr char TrafficWorldPrefix[] = "TrafficWorld_";
// ---- the garage's pursuit screens (ChoosePolicePursuitTypeScript, ChoosePolicePursuitMode) ----
inline constexpr char EasyMode[] = "EasyMode";
inline constexpr char MediumMode[] = "MediumMode";
inline constexpr char HardMode[] = "HardMode";
inline constexpr char Play[] = "Play";
inline constexpr char Back[] = "Back";
inline constexpr char StartPursuit[] = "Start_Pursuit";
inline constexpr char BackPursuit[] = "BackPursuit";
// ---- the fuel gauge's refuel offer (FuelIndicatorScript) ----
inline constexpr char Ad[] = "ad";
inline constexpr char FuelMoney[] = "FuelMoney";
// ---- the character choice (ChooseCharacterSceneManager, ChooseCharacter) ----
inline constexpr char Start[] = "Start";
inline constexpr char CharacterLeft[] = "LeftArrow";
inline constexpr char CharacterRight[] = "RightArrow";
/// The name prompt: a suggested name, and on to the screen (the same name as the pause menu's).
inline constexpr char NewName[] = "NewName";
inline constexpr char NameContinue[] = "ContinueButton";
/// The row style's confirmation of the tapped driver.
inline constexpr char ChooseCharacter[] = "Choose_character";
// ---- the settings panels: the drive's (SettingsPanelScript) and the garage's (SettingsPanel) ----
inline constexpr char Settings[] = "Settings";
inline constexpr char SettingsBack[] = "Settings_Back";
inline constexpr char Km[] = "Km";
inline constexpr char Mile[] = "Mile";
inline constexpr char LowQuality[] = "LowQuality";
inline constexpr char MediumQuality[] = "MediumQuality";
inline constexpr char HighQuality[] = "HighQuality";
// ---- the contracts board of the free drive (ContractsViewUIScript) ----
/// A row's select button is ContractRow followed by the row's number from 1 ("Contract_Row_1").
inline constexpr char ContractRow[] = "Contract_Row_";
inline constexpr char GetReward[] = "Contract_GetReward";
inline constexpr char HideFailedPage[] = "Contract_HideFailed";
inline constexpr char CloseContracts[] = "Contract_Close";
}  // namespace Controls
