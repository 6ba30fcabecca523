-- The Ardour session that release 1.0.0 of the plug-in saved, and what this
-- build reads back from it. Driven without Ardour's window (ardour7-lua).
--
-- ardour7-lua session-1.0.0.lua ACTION SESSION_FOLDER VST3_FOLDER
--   ACTION       make: make the session with a track for each of the installed
--                      plug-ins, and save it
--                fill: open it, set everything up and save it again (see
--                      make-1.0.0-session.sh, which runs both with 1.0.0's
--                      package)
--                open: open the saved session, report every value where Ardour
--                      keeps it, save each plug-in's state as a preset, render
--                      each track
--   VST3_FOLDER  where the VST3 must be found (the unpacked package)
--
-- The session: a MIDI track of each format with the plug-in as its instrument
-- and a region of four notes (1 s, 5 s, 9 s and 13 s, two seconds each); the
-- preset slots filled from a preset "Cues"; Point IN 07:08:09:12, Expected
-- Host Sample Rate 48 kHz, LTC Run off for the LV2 and on for the VST3.
-- Automated, stepping: Point IN Frames 12, then 24 from 4 s; Timecode Preset
-- 0 (manual), then slot 2 from 8 s and slot 127 from 12 s. Each track's MIDI
-- input listens to Ardour's virtual keyboard; its outputs and the master's go
-- where Ardour connects them.
--
-- Every line starting with "RESULT " is for the shell script to read.

local action, folder, vst3Folder = arg[1], arg[2], arg[3]

local rate = 48000
local sessionName = "ltc-1.0.0"
local pluginName = "Tovi LTC Generator"
local presetLabel = "Cues"
local formats = { "LV2", "VST3" }
-- Not "LTC": Ardour names its own timecode ports so.
local function trackName (format) return "Timecode " .. format end

local pointIn = { ["Point IN Hours"] = 7, ["Point IN Minutes"] = 8, ["Point IN Seconds"] = 9, ["Point IN Frames"] = 12 }
local run = { LV2 = 0, VST3 = 1 }
local rateExpect48k = 2
local notes = { { 1, 2 }, { 5, 2 }, { 9, 2 }, { 13, 2 } }
-- Automation points: { seconds, value in the parameter's own units }.
local automation = {
	["Point IN Frames"] = { { 0, 12 }, { 4, 24 } },
	["Timecode Preset"] = { { 0, 0 }, { 8, 2 }, { 12, 127 } },
}
local renderLength = 16

-- 1.0.0's ranges, for the values a VST3 host hands over as 0 ... 1.
local maxima = { ["Point IN Hours"] = 23, ["Point IN Minutes"] = 59, ["Point IN Seconds"] = 59,
	["Point IN Frames"] = 24, ["LTC Run"] = 1, ["Timecode Preset"] = 127, ["Expected Host Sample Rate"] = 2 }
local names = { "Point IN Hours", "Point IN Minutes", "Point IN Seconds", "Point IN Frames", "LTC Run",
	"Timecode Preset", "Expected Host Sample Rate" }

local function result (...)
	io.stdout:write ("RESULT " .. table.concat ({ ... }, " ") .. "\n")
	io.stdout:flush ()
end

local function startEngine ()
	-- The second argument names Ardour's client.
	local backend = AudioEngine:set_backend ("None (Dummy)", "ardour", "")
	assert (backend, "no dummy back-end")
	backend:set_device_name ("Silence")
	backend:set_sample_rate (rate)
	backend:set_buffer_size (1024)
	assert (AudioEngine:start (false) == 0, "the audio engine does not start")
end

local function waitForProcessing ()
	assert (ARDOUR.LuaAPI.wait_for_process_callback (2, 10000), "the engine does not run")
end

local function findPlugin (format)
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == pluginName and info.type == ARDOUR.PluginType[format] then
			if format == "VST3" then
				assert (info.path:sub (1, #vst3Folder) == vst3Folder,
					"Ardour lists the VST3 from " .. info.path .. ", not from " .. vst3Folder)
			end
			return info
		end
	end
	error ("Ardour does not list the " .. format .. " plug-in " .. pluginName)
end

-- The plug-in's controls by name: name -> AutomationControl.
local function controlsOf (insert)
	local controls = {}
	local automatable = insert:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			controls[control:desc ().label] = control
		end
	end
	for _, name in ipairs (names) do
		assert (controls[name], "the plug-in has no control " .. name)
	end
	return controls
end

-- A value in the parameter's own units as Ardour's control takes it.
local function valueFor (format, name, value)
	if format == "VST3" then
		return value / maxima[name]
	end
	return value
end

local function set (format, controls, name, value)
	controls[name]:set_value (valueFor (format, name, value), PBD.GroupControlDisposition.NoGroup)
	waitForProcessing ()
end

local function addNotes (track)
	-- A MIDI region the length of the render, from an empty bounce of the
	-- track, then notes drawn into it as the editor draws them.
	local region = track:bounce_range (0, renderLength * rate, ARDOUR.InterThreadInfo (),
		ARDOUR.LuaAPI.nil_proc (), false, "notes", false)
	assert (not region:isnil (), "no MIDI region")
	local model = region:to_midiregion ():model ()
	local command = model:new_note_diff_command ("notes")
	-- 120 beats per minute: two beats a second.
	for _, note in ipairs (notes) do
		command:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (note[1] * 2, 0), Temporal.Beats (note[2] * 2, 0), 60, 100))
	end
	model:apply_command (Session, command)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
end

-- The back-end names Ardour's own ports after its client, "ardour".
local function connectionsOf (portName)
	local _, t = Session:engine ():get_connections ("ardour:" .. portName, C.StringVector ())
	local list = {}
	for other in t[2]:iter () do
		list[#list + 1] = other
	end
	table.sort (list)
	return list
end

-- Ardour connects a new track's outputs to the master bus, and the master's
-- to the first playback ports, a moment after the track is made.
local function waitForConnection (portName)
	for _ = 1, 100 do
		if #connectionsOf (portName) > 0 then
			return
		end
		waitForProcessing ()
	end
	error ("Ardour did not connect " .. portName)
end

local function addTrack (format)
	local info = findPlugin (format)
	-- As in the Add Track dialog: the plug-in as the instrument, on a track
	-- made with a MIDI output only (see ltc-session.lua for why).
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local tracks = Session:new_midi_track (midi, midi, true, info, nil, nil, 1, trackName (format),
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "no MIDI track")
	assert (not tracks:front ():to_route ():nth_plugin (0):isnil (), "Ardour cannot load the " .. format .. " plug-in")
	-- Before the next track: adding a plug-in while a track's automatic
	-- connections are queued can hang Ardour.
	waitForConnection (tracks:front ():to_route ():output ():nth (0):name ())
end

local function fillTrack (format)
	local route = Session:route_by_name (trackName (format))
	assert (not route:isnil (), "the session has no track " .. trackName (format))
	local insert = route:nth_plugin (0):to_insert ()

	-- The LV2 loads the preset as the plug-in window's preset menu does. The
	-- VST3's state came with the session (see make-1.0.0-session.sh): Ardour
	-- 7.3 hangs loading a preset into it.
	if format == "LV2" then
		local plugin = insert:plugin (0)
		local preset = plugin:preset_by_label (presetLabel)
		assert (preset, "Ardour does not list the preset " .. presetLabel)
		assert (plugin:load_preset (preset), "cannot load the preset " .. presetLabel)
		waitForProcessing ()
	end

	addNotes (route:to_track ())

	local controls = controlsOf (insert)
	for name, value in pairs (pointIn) do
		set (format, controls, name, value)
	end
	set (format, controls, "Expected Host Sample Rate", rateExpect48k)
	set (format, controls, "LTC Run", run[format])

	for name, points in pairs (automation) do
		local list = controls[name]:alist ()
		-- As users do in the lane's menu: steps, not ramps.
		list:set_interpolation (Evoral.InterpolationStyle.Discrete)
		for _, point in ipairs (points) do
			list:add (Temporal.timepos_t (point[1] * rate), valueFor (format, name, point[2]), false, true)
		end
		controls[name]:set_automation_state (ARDOUR.AutoState.Play)
	end

	assert (route:input ():nth (0):connect ("x-virtual-keyboard") == 0, "cannot connect the virtual keyboard")
end

local function reportConnections (io)
	for i = 0, io:n_ports ():n_total () - 1 do
		local port = io:nth (i)
		local others = connectionsOf (port:name ())
		result ("connections", port:name (), "->", #others > 0 and table.concat (others, " | ") or "nothing")
	end
end

-- What the session holds, read where Ardour keeps each value; with
-- savePreset, the plug-in's state too.
local function report (format, savePreset)
	local route = Session:route_by_name (trackName (format))
	assert (not route:isnil (), "the session has no track " .. trackName (format))
	local processor = route:nth_plugin (0)
	assert (not processor:isnil (), "the " .. format .. " track lost its plug-in")
	local insert = processor:to_insert ()
	result ("plugin", format, insert:plugin (0):get_info ().unique_id)
	local controls = controlsOf (insert)

	-- Ardour keeps the VST3's parameters itself, as the 0 ... 1 that VST3
	-- hosts hand over; it neither keeps nor shows the LV2's (patch
	-- messages), whose values live in the plug-in's state.
	if format == "VST3" then
		for _, name in ipairs (names) do
			result ("control", format, (name:gsub (" ", "_")), string.format ("%.9g", controls[name]:get_value ()))
		end
	end

	for name in pairs (automation) do
		local control = controls[name]
		local list = control:alist ()
		local events = {}
		for event in list:events ():iter () do
			events[#events + 1] = string.format ("%d=%.9g", event.when:samples (), event.value)
		end
		local state = control:automation_state ()
		result ("automation", format, (name:gsub (" ", "_")),
			state == ARDOUR.AutoState.Play and "play" or tostring (state),
			list:interpolation () == Evoral.InterpolationStyle.Discrete and "discrete" or "ramps",
			table.concat (events, " "))
	end

	reportConnections (route:input ())
	reportConnections (route:output ())

	if savePreset then
		-- Ardour asks the plug-in for its state and writes it as a preset of
		-- the plug-in's own format.
		local plugin = insert:plugin (0)
		assert (plugin:save_preset ("reopened"), "cannot save a " .. format .. " preset")
		result ("preset", format, plugin:preset_by_label ("reopened").uri)
	end
end

-- Renders the track's first seconds through the plug-in, as Ardour's "Bounce
-- (with processing)" does, into a pair of float WAV files (see ltc-session.lua
-- for why not a session export).
local function render (format)
	local route = Session:route_by_name (trackName (format))
	local track = route:to_track ()
	local region = track:bounce_range (0, renderLength * rate, ARDOUR.InterThreadInfo (), route:nth_plugin (0), true,
		"render-" .. format, false)
	assert (not region:isnil (), "the bounce made no region")
	local files = {}
	for source in region:master_sources ():iter () do
		local path = source:to_filesource ():path ()
		files[path:match ("%%([LR])%.wav$") or path] = path
	end
	assert (files.L and files.R, "the bounce did not make a left and a right file")
	result ("render", format, "left", files.L)
	result ("render", format, "right", files.R)
end

startEngine ()
if action == "make" then
	assert (create_session (folder, sessionName, rate), "cannot create a session in " .. folder)
	for _, format in ipairs (formats) do
		addTrack (format)
	end
	waitForConnection ("Master/audio_out 1")
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
	close_session ()

elseif action == "fill" then
	assert (load_session (folder, sessionName), "cannot open the session in " .. folder)
	waitForProcessing ()
	for _, format in ipairs (formats) do
		fillTrack (format)
	end
	for _, format in ipairs (formats) do
		report (format, false)
	end
	reportConnections (Session:master_out ():output ())
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
	close_session ()

elseif action == "open" then
	assert (load_session (folder, sessionName), "cannot open the session in " .. folder)
	waitForProcessing ()
	for _, format in ipairs (formats) do
		report (format, true)
	end
	reportConnections (Session:master_out ():output ())
	for _, format in ipairs (formats) do
		render (format)
	end
	close_session ()

else
	error ("unknown action " .. tostring (action))
end
result ("done")
